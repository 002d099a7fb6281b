// Tessaplan → After Effects（Tessaplan が送るたびに作り直すファイルです）
var TSPL_CUTLIST = {{cutlist}};
var TSPL_LANG = {{lang}};
$.evalFile(new File({{cutsync}}));
