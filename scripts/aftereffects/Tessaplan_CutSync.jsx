/*
 * Tessaplan カット同期スクリプト（After Effects 用）
 *
 * Tessaplan が書き出したカット割り（*.cutlist.json）を読み、開いている After Effects の
 * プロジェクトに次のものを作る、または前回作ったものを更新します。
 *   - カットごとの CUT コンポ（CUT_01 など）。前後にのりしろ（既定 30 フレーム）を取り、
 *     「IN」「OUT」マーカーでカット本体の範囲を示します。黒い背景レイヤー「BG」付き。
 *   - マスターコンポ。CUT コンポをカット順・カットの時間どおりに並べます。読み込みの画面で
 *     既存のコンポを選ぶか、新しく作るかを選べます。
 *   - 絵コンテの絵。各 CUT コンポにガイドレイヤー「Storyboard」として置き、マスターには
 *     絵コンテコンポ（プロジェクト名 + " Storyboard"）をガイドレイヤーとして一番上に置きます。
 *     ガイドレイヤーなのでレンダリングには含まれません。
 *   - 音源。マスターコンポの一番下に置きます。
 *
 * 同期のきまり
 *   - コンポとカットはカットの id（コメント欄の "tspl:id=…"）で対応づけます。名前では探しません。
 *   - 既にあるカットは長さ・マーカー・背景と絵のレイヤーだけを更新します。CUT コンポの中に
 *     追加したレイヤーや、付け直したコンポ名はそのまま残ります。
 *   - 新しいカットには CUT コンポを作ります（"01_main" フォルダがあればその中）。
 *   - カット割りから消えたカットのコンポは "_removed" フォルダに退避し、マスターのレイヤーを
 *     オフにします。何も削除しません。カットが戻ればコンポも戻ります。
 *   - マスターのレイヤーはカット順に並べ直します。
 *   - マスターのフレームレートがカット割りと 0.01 fps を超えて違うときは、何も変えずに中止します。
 *   - 1 回の実行は 1 回の取り消し（"Tessaplan Cut Sync"）にまとまります。
 *
 * 言語: Tessaplan から渡された言語、Tessaplan の設定ファイル（ui-language.txt）、カット割りの
 * lang、After Effects の言語の順に決め、日本語・英語・韓国語のどれでもなければ英語にします。
 *
 * 使い方: Tessaplan の「After Effects に送る」で自動的に実行されます。手で使うときは
 * ファイル > スクリプト > スクリプトファイルを実行… からこのファイルを選び、カット割りを選びます。
 *
 * 自動実行用のグローバル変数
 *   TSPL_CUTLIST  カット割りのフルパス（設定されていればファイル選択を出しません）
 *   TSPL_AUTO     {master, resultFile, pictures, audio}（設定されていれば画面もメッセージも出さず、
 *                 結果を JSON で resultFile に書きます）
 */

var TSPL = (function () {
  var MASTER_TAG = "tspl:master=";
  var ID_TAG = "tspl:id=";
  var ID_RE = /tspl:id=([A-Za-z0-9\-]+)/;

  function pad(n) {
    var s = String(n);
    while (s.length < 2) s = "0" + s;
    return s;
  }

  function cutName(n) {
    return "CUT_" + pad(n);
  }

  function idFromComment(comment) {
    if (!comment) return null;
    var m = ID_RE.exec(String(comment));
    if (!m) return null;
    return m[1];
  }

  function idComment(id) {
    return ID_TAG + id;
  }

  function parseJSONFallback(text) {
    var s = String(text);
    var pos = 0;

    function fail(what) {
      throw new Error("JSON parse error at " + pos + ": " + what);
    }

    function skipSpace() {
      while (pos < s.length) {
        var c = s.charAt(pos);
        if (c === " " || c === "\t" || c === "\r" || c === "\n" || c === "\uFEFF") pos++;
        else break;
      }
    }

    function readString() {
      var out = "";
      pos++;
      while (true) {
        if (pos >= s.length) fail("unterminated string");
        var c = s.charAt(pos++);
        if (c === "\"") return out;
        if (c !== "\\") {
          out += c;
          continue;
        }
        if (pos >= s.length) fail("unterminated string");
        var e = s.charAt(pos++);
        if (e === "n") out += "\n";
        else if (e === "t") out += "\t";
        else if (e === "r") out += "\r";
        else if (e === "b") out += "\b";
        else if (e === "f") out += "\f";
        else if (e === "u") {
          var hex = s.substring(pos, pos + 4);
          if (!/^[0-9A-Fa-f]{4}$/.test(hex)) fail("unterminated string");
          out += String.fromCharCode(parseInt(hex, 16));
          pos += 4;
        } else out += e;
      }
    }

    function readNumber() {
      var m = /^-?[0-9]+(\.[0-9]+)?([eE][+\-]?[0-9]+)?/.exec(s.substring(pos));
      if (!m) fail("bad number");
      pos += m[0].length;
      return parseFloat(m[0]);
    }

    function readWord(word, value) {
      if (s.substring(pos, pos + word.length) !== word) return readNumber();
      pos += word.length;
      return value;
    }

    function readObject() {
      var obj = {};
      pos++;
      skipSpace();
      if (s.charAt(pos) === "}") {
        pos++;
        return obj;
      }
      while (true) {
        skipSpace();
        if (s.charAt(pos) !== "\"") fail("expected key");
        var key = readString();
        skipSpace();
        if (s.charAt(pos) !== ":") fail("expected :");
        pos++;
        obj[key] = readValue();
        skipSpace();
        var c = s.charAt(pos);
        if (c === ",") {
          pos++;
          continue;
        }
        if (c === "}") {
          pos++;
          return obj;
        }
        fail("expected , or }");
      }
    }

    function readArray() {
      var arr = [];
      pos++;
      skipSpace();
      if (s.charAt(pos) === "]") {
        pos++;
        return arr;
      }
      while (true) {
        arr[arr.length] = readValue();
        skipSpace();
        var c = s.charAt(pos);
        if (c === ",") {
          pos++;
          continue;
        }
        if (c === "]") {
          pos++;
          return arr;
        }
        fail("expected , or ]");
      }
    }

    function readValue() {
      skipSpace();
      var c = s.charAt(pos);
      if (c === "{") return readObject();
      if (c === "[") return readArray();
      if (c === "\"") return readString();
      if (c === "t") return readWord("true", true);
      if (c === "f") return readWord("false", false);
      if (c === "n") return readWord("null", null);
      return readNumber();
    }

    var value = readValue();
    skipSpace();
    if (pos < s.length) fail("trailing characters");
    return value;
  }

  function parseJSON(text) {
    if (typeof JSON !== "undefined" && JSON && typeof JSON.parse === "function") return JSON.parse(text);
    return parseJSONFallback(text);
  }

  function quote(text) {
    var out = "\"";
    for (var i = 0; i < text.length; i++) {
      var c = text.charAt(i);
      var code = text.charCodeAt(i);
      if (c === "\"") out += "\\\"";
      else if (c === "\\") out += "\\\\";
      else if (c === "\n") out += "\\n";
      else if (c === "\r") out += "\\r";
      else if (c === "\t") out += "\\t";
      else if (code < 0x20) out += "\\u" + ("000" + code.toString(16)).slice(-4);
      else out += c;
    }
    return out + "\"";
  }

  function toJSON(value) {
    if (value === null || value === undefined) return "null";
    var type = typeof value;
    if (type === "number") {
      if (isFinite(value)) return String(value);
      return "null";
    }
    if (type === "boolean") return value ? "true" : "false";
    if (type === "string") return quote(value);
    if (type === "function") return "null";
    var parts = [];
    if (Object.prototype.toString.call(value) === "[object Array]") {
      for (var i = 0; i < value.length; i++) parts[parts.length] = toJSON(value[i]);
      return "[" + parts.join(",") + "]";
    }
    for (var key in value) {
      if (!Object.prototype.hasOwnProperty.call(value, key)) continue;
      if (typeof value[key] === "function") continue;
      parts[parts.length] = quote(key) + ":" + toJSON(value[key]);
    }
    return "{" + parts.join(",") + "}";
  }

  function planSync(cuts, existingIds) {
    var plan = { add: [], update: [], remove: [] };
    var present = {};
    var listed = {};
    var i;
    for (i = 0; i < existingIds.length; i++) present["k" + existingIds[i]] = true;
    for (i = 0; i < cuts.length; i++) {
      listed["k" + cuts[i].id] = true;
      if (present["k" + cuts[i].id] === true) plan.update[plan.update.length] = cuts[i];
      else plan.add[plan.add.length] = cuts[i];
    }
    for (i = 0; i < existingIds.length; i++) {
      if (listed["k" + existingIds[i]] !== true) plan.remove[plan.remove.length] = existingIds[i];
    }
    return plan;
  }

  function timing(cut, fps, bufferFrames, masterDuration) {
    var fd = 1 / fps;
    var buffer = bufferFrames * fd;
    var t = {};
    t.tStart = cut.inFrame / fps;
    t.tEnd = cut.outFrame / fps;
    t.actionDur = t.tEnd - t.tStart;
    t.headBuf = Math.min(buffer, t.tStart);
    t.tailBuf = Math.max(0, Math.min(buffer, masterDuration - t.tEnd));
    t.dur = t.actionDur + t.headBuf + t.tailBuf;
    if (t.dur <= 0) t.dur = fd;
    t.base = t.tStart - t.headBuf;
    return t;
  }

  function isAutoName(name) {
    return /^CUT_[0-9]+$/.test(String(name));
  }

  function fitScale(pictureWidth, pictureHeight, compWidth, compHeight) {
    if (typeof pictureWidth !== "number" || !(pictureWidth > 0)) return 100;
    if (typeof pictureHeight !== "number" || !(pictureHeight > 0)) return 100;
    return Math.min(compWidth / pictureWidth, compHeight / pictureHeight) * 100;
  }

  function resolveRel(folder, rel) {
    if (typeof rel !== "string" || rel === "") return null;
    if (/^[A-Za-z]:/.test(rel)) return null;
    var first = rel.charAt(0);
    if (first === "\\" || first === "/") return null;
    var parts = rel.split(/[\\\/]/);
    for (var i = 0; i < parts.length; i++) {
      if (parts[i] === "" || parts[i] === "..") return null;
    }
    return String(folder).replace(/[\\\/]+$/, "") + "/" + rel.replace(/\\/g, "/");
  }

  function masterComment(projectName) {
    return MASTER_TAG + projectName;
  }

  function isMasterFor(comment, projectName) {
    if (!comment) return false;
    var mark = masterComment(projectName);
    var lines = String(comment).split(/\r\n|\r|\n/);
    for (var i = 0; i < lines.length; i++) {
      if (lines[i] === mark) return true;
    }
    return false;
  }

  function defaultMasterIndex(comps, projectName) {
    var i;
    for (i = 0; i < comps.length; i++) {
      if (isMasterFor(comps[i].comment, projectName)) return i;
    }
    for (i = 0; i < comps.length; i++) {
      if (comps[i].active) return i;
    }
    return -1;
  }

  return {
    pad: pad,
    cutName: cutName,
    idFromComment: idFromComment,
    idComment: idComment,
    parseJSON: parseJSON,
    parseJSONFallback: parseJSONFallback,
    toJSON: toJSON,
    planSync: planSync,
    timing: timing,
    isAutoName: isAutoName,
    fitScale: fitScale,
    resolveRel: resolveRel,
    masterComment: masterComment,
    isMasterFor: isMasterFor,
    defaultMasterIndex: defaultMasterIndex
  };
})();

function TSPL_detectLang(data) {
  var lang = "";
  if (typeof TSPL_LANG !== "undefined" && TSPL_LANG) lang = String(TSPL_LANG);
  if (!lang) {
    try {
      var f = new File(Folder.userData.fsName + "/com.mirel.tessaplan/ui-language.txt");
      if (f.exists) {
        f.encoding = "UTF-8";
        if (f.open("r")) {
          lang = String(f.read()).replace(/[\s\uFEFF]+/g, "");
          f.close();
        }
      }
    } catch (e) {
      lang = "";
    }
  }
  if (!lang && data && data.lang) lang = String(data.lang);
  if (!lang) {
    var code = "";
    try {
      code = String(app.isoLanguage || "");
    } catch (e2) {
      code = "";
    }
    if (code.indexOf("ja") === 0) lang = "ja";
    else if (code.indexOf("ko") === 0) lang = "ko";
    else lang = "en";
  }
  if (lang !== "ja" && lang !== "ko" && lang !== "en") lang = "en";
  return lang;
}

function TSPL_main() {
  var BUFFER_FRAMES = 30;
  var TARGET_FOLDER_NAME = "01_main";
  var REMOVED_FOLDER_NAME = "_removed";
  var ASSET_FOLDER_NAME = "Tessaplan";
  var LOCK_LAYERS_INSIDE_CUT = true;
  var MUTE_PARENT_CUT_AUDIO = true;
  var BG_TAG = "tspl:bg";
  var BOARD_TAG = "tspl:board";
  var IMG_TAG = "tspl:img=";
  var BOARDCOMP_TAG = "tspl:boardcomp";
  var BOARDTRACK_TAG = "tspl:boardtrack";
  var AUDIO_TAG = "tspl:audio";

  var lang = TSPL_detectLang(null);
  var auto = null;
  if (typeof TSPL_AUTO !== "undefined" && TSPL_AUTO) auto = TSPL_AUTO;

  function TSPL_tr(ja, en, ko) {
    if (lang === "ja") return ja;
    if (lang === "ko") return ko;
    return en;
  }

  function writeResult(record) {
    if (!auto || !auto.resultFile) return;
    var f = new File(auto.resultFile);
    f.encoding = "UTF-8";
    if (!f.open("w")) return;
    f.write(TSPL.toJSON(record));
    f.close();
  }

  function fail(ja, en, ko) {
    if (auto) {
      writeResult({ ok: false, error: ja + " / " + en });
      return;
    }
    alert(TSPL_tr(ja, en, ko));
  }

  function showAlert(ja, en, ko) {
    if (!auto) alert(TSPL_tr(ja, en, ko));
  }

  function findFolder(project, name, parent) {
    for (var i = 1; i <= project.numItems; i++) {
      var item = project.item(i);
      if (item instanceof FolderItem && item.name === name && (!parent || item.parentFolder === parent)) return item;
    }
    return null;
  }

  function ensureFolder(project, name, parent) {
    var folder = findFolder(project, name, parent);
    if (folder) return folder;
    folder = project.items.addFolder(name);
    if (parent) folder.parentFolder = parent;
    return folder;
  }

  function findCompByTag(project, tag) {
    for (var i = 1; i <= project.numItems; i++) {
      var item = project.item(i);
      if (item instanceof CompItem && item.comment === tag) return item;
    }
    return null;
  }

  function getMarkerProp(layer) {
    var markers = null;
    try {
      markers = layer.property("Marker");
    } catch (e) {
      markers = null;
    }
    if (!markers) markers = layer.property("ADBE Marker");
    return markers;
  }

  function clearInOut(markers) {
    for (var i = markers.numKeys; i >= 1; i--) {
      var comment = markers.keyValue(i).comment;
      if (comment === "IN" || comment === "OUT") markers.removeKey(i);
    }
  }

  function setInOut(markers, inTime, outTime) {
    clearInOut(markers);
    markers.setValueAtTime(inTime, new MarkerValue("IN"));
    markers.setValueAtTime(outTime, new MarkerValue("OUT"));
  }

  function createBG(comp) {
    var bg = comp.layers.addShape();
    bg.name = "BG";
    bg.comment = BG_TAG;
    bg.threeDLayer = false;
    bg.moveToEnd();
    bg.property("ADBE Transform Group").property("ADBE Position").setValue([comp.width / 2, comp.height / 2]);
    var group = bg.property("ADBE Root Vectors Group").addProperty("ADBE Vector Group");
    group.name = "BG";
    var rect = group.property("ADBE Vectors Group").addProperty("ADBE Vector Shape - Rect");
    rect.name = "Rect";
    rect.property("ADBE Vector Rect Size").expression = "w=thisComp.width;\nh=thisComp.height;\n[w,h];";
    rect.property("ADBE Vector Rect Position").setValue([0, 0]);
    var fill = group.property("ADBE Vectors Group").addProperty("ADBE Vector Graphic - Fill");
    fill.name = "Fill";
    fill.property("ADBE Vector Fill Color").setValue([0, 0, 0]);
    return bg;
  }

  function lockAllLayersInComp(comp) {
    for (var i = 1; i <= comp.layers.length; i++) {
      try {
        comp.layers[i].locked = true;
      } catch (e) {}
    }
  }

  function findLayerByTag(comp, tag, fallbackName) {
    var i;
    for (i = 1; i <= comp.layers.length; i++) {
      if (comp.layers[i].comment === tag) return comp.layers[i];
    }
    if (fallbackName) {
      for (i = 1; i <= comp.layers.length; i++) {
        if (comp.layers[i].name === fallbackName) return comp.layers[i];
      }
    }
    return null;
  }

  function spanLayer(layer, start, inPoint, outPoint) {
    layer.startTime = start;
    // An in point past the old out point would be refused, so the order follows the move.
    if (inPoint >= layer.outPoint) {
      layer.outPoint = outPoint;
      layer.inPoint = inPoint;
    } else {
      layer.inPoint = inPoint;
      layer.outPoint = outPoint;
    }
  }

  function stretchToComp(layer, comp) {
    var wasLocked = layer.locked;
    layer.locked = false;
    try {
      spanLayer(layer, 0, 0, comp.duration);
    } catch (e) {}
    layer.locked = wasLocked;
  }

  function findParentLayer(master, comp, id) {
    var i;
    for (i = 1; i <= master.layers.length; i++) {
      if (master.layers[i].source === comp) return master.layers[i];
    }
    for (i = master.layers.length; i >= 1; i--) {
      if (TSPL.idFromComment(master.layers[i].comment) === id) return master.layers[i];
    }
    return null;
  }

  function placeParent(layer, t, id, name) {
    layer.name = name;
    spanLayer(layer, t.base, t.tStart, t.tEnd);
    layer.comment = TSPL.idComment(id);
    layer.enabled = true;
    if (MUTE_PARENT_CUT_AUDIO) {
      try {
        layer.audioEnabled = false;
      } catch (e) {}
    }
    setInOut(getMarkerProp(layer), t.tStart, t.tEnd);
  }

  function importOrReplace(project, file, mark, folder) {
    var footage = null;
    for (var i = 1; i <= project.numItems; i++) {
      var item = project.item(i);
      if (item instanceof FootageItem && item.comment === mark) {
        footage = item;
        break;
      }
    }
    if (footage) {
      footage.replace(file);
    } else {
      footage = project.importFile(new ImportOptions(file));
      footage.comment = mark;
    }
    if (folder) footage.parentFolder = folder;
    return footage;
  }

  function placeBoard(comp, footage) {
    var layer = findLayerByTag(comp, BOARD_TAG, null);
    if (layer) {
      layer.locked = false;
      if (layer.source !== footage) layer.replaceSource(footage, false);
    } else {
      layer = comp.layers.add(footage);
      layer.comment = BOARD_TAG;
      var bg = findLayerByTag(comp, BG_TAG, "BG");
      if (bg) {
        var bgLocked = bg.locked;
        bg.locked = false;
        layer.moveBefore(bg);
        bg.locked = bgLocked;
      }
    }
    layer.name = "Storyboard";
    layer.guideLayer = true;
    var scale = TSPL.fitScale(footage.width, footage.height, comp.width, comp.height);
    layer.property("ADBE Transform Group").property("ADBE Scale").setValue([scale, scale]);
    layer.property("ADBE Transform Group").property("ADBE Position").setValue([comp.width / 2, comp.height / 2]);
    try {
      spanLayer(layer, 0, 0, comp.duration);
    } catch (e) {}
    layer.locked = true;
  }

  function round3(value) {
    return Math.round(value * 1000) / 1000;
  }

  // ---- the project and the cut list
  var project = app.project;
  if (!project) {
    fail("プロジェクトを開いてください。", "Please open a project.", "프로젝트를 열어 주세요.");
    return;
  }

  var file = null;
  if (typeof TSPL_CUTLIST !== "undefined" && TSPL_CUTLIST) {
    file = new File(String(TSPL_CUTLIST));
  } else {
    file = File.openDialog(
      TSPL_tr(
        "Tessaplan のカット割り（.cutlist.json）を選ぶ",
        "Choose a Tessaplan cutlist (.cutlist.json)",
        "Tessaplan 컷 목록 (.cutlist.json) 선택"
      ),
      "*.json",
      false
    );
    if (!file) return;
  }
  if (!file.exists) {
    fail(
      "カット割りのファイルが見つかりません: " + file.fsName,
      "Cutlist not found: " + file.fsName,
      "컷 목록 파일을 찾을 수 없습니다: " + file.fsName
    );
    return;
  }
  file.encoding = "UTF-8";
  if (!file.open("r")) {
    fail("ファイルを開けません。", "Cannot open the file.", "파일을 열 수 없습니다.");
    return;
  }
  var text = String(file.read()).replace(/^\uFEFF/, "");
  file.close();
  var data = null;
  try {
    data = TSPL.parseJSON(text);
  } catch (parseError) {
    fail("JSON ファイルを読み込めません。", "Invalid JSON file.", "JSON 파일을 읽을 수 없습니다.");
    return;
  }
  var cuts = data && data.cuts;
  var fps = data && data.project ? Number(data.project.fps) : NaN;
  if (
    !data ||
    data.schema !== "tessaplan.cutlist" ||
    Object.prototype.toString.call(cuts) !== "[object Array]" ||
    !(fps > 0)
  ) {
    fail(
      "Tessaplan のカット割り JSON ではありません。",
      "This is not a Tessaplan cutlist.",
      "Tessaplan 컷 목록 JSON이 아닙니다."
    );
    return;
  }
  lang = TSPL_detectLang(data);

  // ---- reading the list
  var baseFolder = file.parent.fsName;
  var projectName = data.project.name ? String(data.project.name) : "Tessaplan";
  var width = Number(data.project.width) > 0 ? Number(data.project.width) : 1920;
  var height = Number(data.project.height) > 0 ? Number(data.project.height) : 1080;
  var bufferFrames = BUFFER_FRAMES;
  if (data.buffer && data.buffer.frames) bufferFrames = Number(data.buffer.frames);
  var lastOut = 0;
  var hasPictures = false;
  var i;
  for (i = 0; i < cuts.length; i++) {
    if (cuts[i].outFrame > lastOut) lastOut = cuts[i].outFrame;
    if (cuts[i].picture) hasPictures = true;
  }
  var audioPath = null;
  if (data.audio && data.audio.file) audioPath = TSPL.resolveRel(baseFolder, data.audio.file);

  // ---- master candidates: neither CUT compositions nor the storyboard composition
  var candidates = [];
  for (i = 1; i <= project.numItems; i++) {
    var item = project.item(i);
    if (!(item instanceof CompItem)) continue;
    if (TSPL.idFromComment(item.comment) !== null || item.comment === BOARDCOMP_TAG) continue;
    candidates[candidates.length] = {
      comp: item,
      name: item.name,
      comment: item.comment,
      active: item === project.activeItem
    };
  }

  // ---- the master and what to place
  var master = null;
  var placePictures = hasPictures;
  var placeAudio = audioPath !== null;
  if (auto) {
    if (auto.master !== null && auto.master !== undefined) {
      for (i = 0; i < candidates.length; i++) {
        if (candidates[i].name === auto.master) master = candidates[i].comp;
      }
      if (!master) {
        fail(
          "コンポが見つかりません: " + auto.master,
          "Comp not found: " + auto.master,
          "컴포지션을 찾을 수 없습니다: " + auto.master
        );
        return;
      }
    }
    if (auto.pictures === false) placePictures = false;
    if (auto.audio === false) placeAudio = false;
  } else {
    var dialog = new Window("dialog", "Tessaplan → After Effects");
    dialog.orientation = "column";
    dialog.alignChildren = "fill";
    dialog.spacing = 10;
    dialog.margins = 16;
    var info = dialog.add(
      "statictext",
      undefined,
      projectName +
        "\u3000" +
        cuts.length +
        TSPL_tr(" カット", " cuts", "컷") +
        "\u3000" +
        fps +
        " fps" +
        "\u3000" +
        width +
        "×" +
        height
    );
    info.characters = 48;
    var masterRow = dialog.add("group");
    masterRow.add("statictext", undefined, TSPL_tr("作る先のコンポ:", "Master comp:", "만들 컴포지션:"));
    var dropdown = masterRow.add("dropdownlist");
    dropdown.preferredSize.width = 300;
    dropdown.add(
      "item",
      TSPL_tr(
        "新しいコンポを作る（" + projectName + "）",
        "New comp (" + projectName + ")",
        "새 컴포지션 만들기 (" + projectName + ")"
      )
    );
    for (i = 0; i < candidates.length; i++) {
      var c = candidates[i].comp;
      dropdown.add(
        "item",
        c.name + "（" + c.width + "×" + c.height + ", " + round3(c.frameRate) + " fps）"
      );
    }
    dropdown.selection = TSPL.defaultMasterIndex(candidates, projectName) + 1;
    var picturesBox = dialog.add(
      "checkbox",
      undefined,
      TSPL_tr(
        "絵コンテの絵を置く（各 CUT コンポとマスター・ガイドレイヤー）",
        "Place storyboard pictures (in each CUT comp and the master, as guide layers)",
        "콘티 그림 배치 (각 CUT 컴포지션과 마스터에 가이드 레이어로)"
      )
    );
    picturesBox.value = hasPictures;
    picturesBox.enabled = hasPictures;
    var audioLabel = TSPL_tr("音源をマスターコンプに置く", "Place audio in the master comp", "오디오를 마스터 컴포지션에 배치");
    if (data.audio) {
      if (lang === "ja") audioLabel += "（" + data.audio.fileName + "）";
      else audioLabel += " (" + data.audio.fileName + ")";
    }
    var audioBox = dialog.add("checkbox", undefined, audioLabel);
    audioBox.value = audioPath !== null;
    audioBox.enabled = audioPath !== null;
    var buttons = dialog.add("group");
    buttons.alignment = "right";
    buttons.add("button", undefined, TSPL_tr("キャンセル", "Cancel", "취소"), { name: "cancel" });
    buttons.add("button", undefined, TSPL_tr("取り込む", "Import", "가져오기"), { name: "ok" });
    if (dialog.show() !== 1) return;
    var chosen = dropdown.selection ? dropdown.selection.index : 0;
    if (chosen > 0) master = candidates[chosen - 1].comp;
    placePictures = picturesBox.value === true;
    placeAudio = audioBox.value === true;
  }

  if (master && Math.abs(master.frameRate - fps) > 0.01) {
    var rate = round3(master.frameRate);
    fail(
      "フレームレートが一致しません（コンポ " + rate + "fps / Tessaplan " + fps + "fps）。同期を中止しました。",
      "Frame rate mismatch: comp " + rate + " fps / Tessaplan " + fps + " fps. Sync stopped.",
      "프레임 레이트가 일치하지 않습니다 (컴포지션 " + rate + "fps / Tessaplan " + fps + "fps). 동기화를 중단했습니다."
    );
    return;
  }

  app.beginUndoGroup("Tessaplan Cut Sync");
  try {
    // ---- the master
    var masterCreated = false;
    var extended = false;
    if (!master) {
      master = project.items.addComp(projectName, width, height, 1, Math.max(lastOut / fps, 1 / fps), fps);
      master.comment = TSPL.masterComment(projectName);
      masterCreated = true;
    } else if (!TSPL.isMasterFor(master.comment, projectName)) {
      if (master.comment) master.comment = master.comment + "\n" + TSPL.masterComment(projectName);
      else master.comment = TSPL.masterComment(projectName);
    }
    if (lastOut / fps > master.duration + 0.000001) {
      master.duration = lastOut / fps;
      if (!masterCreated) extended = true;
    }

    // ---- existing CUT compositions and the plan
    var byId = {};
    var existingIds = [];
    for (i = 1; i <= project.numItems; i++) {
      var existing = project.item(i);
      if (!(existing instanceof CompItem) || existing === master) continue;
      var existingId = TSPL.idFromComment(existing.comment);
      if (existingId === null || byId["k" + existingId]) continue;
      byId["k" + existingId] = existing;
      existingIds[existingIds.length] = existingId;
    }
    var plan = TSPL.planSync(cuts, existingIds);

    var mainFolder = findFolder(project, TARGET_FOLDER_NAME, null);
    var assetFolder = null;
    if (placePictures || placeAudio) assetFolder = ensureFolder(project, ASSET_FOLDER_NAME, null);

    // ---- one CUT composition and one parent layer per cut
    var parents = [];
    var boards = [];
    var missing = [];
    var placed = 0;
    for (i = 0; i < cuts.length; i++) {
      var cut = cuts[i];
      var t = TSPL.timing(cut, fps, bufferFrames, master.duration);
      var autoName = TSPL.cutName(cut.cutNo);
      var comp = byId["k" + cut.id];
      if (comp) {
        comp.duration = t.dur;
        if (TSPL.isAutoName(comp.name)) comp.name = autoName;
        if (comp.parentFolder && comp.parentFolder.name === REMOVED_FOLDER_NAME) {
          if (mainFolder) comp.parentFolder = mainFolder;
          else comp.parentFolder = project.rootFolder;
        }
        setInOut(comp.markerProperty, t.headBuf, t.headBuf + t.actionDur);
        var bg = findLayerByTag(comp, BG_TAG, "BG");
        if (bg) stretchToComp(bg, comp);
      } else {
        comp = project.items.addComp(autoName, master.width, master.height, master.pixelAspect, t.dur, master.frameRate);
        comp.comment = TSPL.idComment(cut.id);
        if (mainFolder) comp.parentFolder = mainFolder;
        createBG(comp);
        setInOut(comp.markerProperty, t.headBuf, t.headBuf + t.actionDur);
        if (LOCK_LAYERS_INSIDE_CUT) lockAllLayersInComp(comp);
      }

      if (placePictures && cut.picture) {
        var picturePath = TSPL.resolveRel(baseFolder, cut.picture);
        var pictureFile = picturePath === null ? null : new File(picturePath);
        if (pictureFile && pictureFile.exists) {
          var footage = importOrReplace(project, pictureFile, IMG_TAG + cut.id, assetFolder);
          footage.name = autoName + " storyboard";
          placeBoard(comp, footage);
          boards[boards.length] = { footage: footage, name: autoName, timing: t };
          placed++;
        } else {
          missing[missing.length] = cut.picture;
        }
      }

      var parent = findParentLayer(master, comp, cut.id);
      if (!parent) parent = master.layers.add(comp);
      placeParent(parent, t, cut.id, comp.name);
      parents[parents.length] = { id: cut.id, layer: parent };
    }

    // ---- cuts that left the list: parked, never deleted
    var removedFolder = null;
    for (i = 0; i < plan.remove.length; i++) {
      var parked = byId["k" + plan.remove[i]];
      if (!removedFolder) removedFolder = ensureFolder(project, REMOVED_FOLDER_NAME, null);
      parked.parentFolder = removedFolder;
      var parkedLayer = findParentLayer(master, parked, plan.remove[i]);
      if (parkedLayer) parkedLayer.enabled = false;
    }

    // ---- the parent layers in list order, the first on top
    for (i = parents.length - 1; i >= 0; i--) parents[i].layer.moveToBeginning();

    // ---- the storyboard composition and its track
    var boardTrack = false;
    if (placePictures && boards.length > 0) {
      var board = findCompByTag(project, BOARDCOMP_TAG);
      if (!board) {
        board = project.items.addComp(
          projectName + " Storyboard",
          master.width,
          master.height,
          master.pixelAspect,
          master.duration,
          master.frameRate
        );
        board.comment = BOARDCOMP_TAG;
        board.parentFolder = assetFolder;
      }
      board.duration = master.duration;
      for (i = board.layers.length; i >= 1; i--) {
        var old = board.layers[i];
        old.locked = false;
        old.remove();
      }
      for (i = 0; i < boards.length; i++) {
        var shown = board.layers.add(boards[i].footage);
        shown.name = boards[i].name;
        spanLayer(shown, boards[i].timing.tStart, boards[i].timing.tStart, boards[i].timing.tEnd);
        var fit = TSPL.fitScale(boards[i].footage.width, boards[i].footage.height, board.width, board.height);
        shown.property("ADBE Transform Group").property("ADBE Scale").setValue([fit, fit]);
        shown.property("ADBE Transform Group").property("ADBE Position").setValue([board.width / 2, board.height / 2]);
        shown.locked = true;
      }
      var track = findLayerByTag(master, BOARDTRACK_TAG, null);
      if (!track) {
        track = master.layers.add(board);
        track.comment = BOARDTRACK_TAG;
        track.name = "Storyboard";
      } else if (track.source !== board) {
        track.replaceSource(board, false);
      }
      track.guideLayer = true;
      spanLayer(track, 0, 0, master.duration);
      track.moveToBeginning();
      boardTrack = true;
    }

    // ---- the sound
    var audioPlaced = false;
    if (placeAudio && audioPath !== null) {
      var audioFile = new File(audioPath);
      if (audioFile.exists) {
        var sound = importOrReplace(project, audioFile, AUDIO_TAG, assetFolder);
        var soundLayer = findLayerByTag(master, AUDIO_TAG, null);
        if (!soundLayer) {
          soundLayer = master.layers.add(sound);
          soundLayer.comment = AUDIO_TAG;
        } else if (soundLayer.source !== sound) {
          soundLayer.replaceSource(sound, false);
        }
        soundLayer.startTime = 0;
        soundLayer.moveToEnd();
        var level = 0;
        if (typeof data.audio.levelDb === "number") level = data.audio.levelDb;
        try {
          soundLayer.property("ADBE Audio Group").property("ADBE Audio Levels").setValue([level, level]);
        } catch (levelError) {}
        audioPlaced = true;
      }
    }

    try {
      master.openInViewer();
    } catch (viewerError) {}

    // ---- the outcome
    var resultCuts = [];
    for (i = 0; i < parents.length; i++) {
      resultCuts[resultCuts.length] = {
        id: parents[i].id,
        name: parents[i].layer.name,
        inPoint: parents[i].layer.inPoint,
        outPoint: parents[i].layer.outPoint
      };
    }
    writeResult({
      ok: true,
      master: master.name,
      masterCreated: masterCreated,
      masterFps: master.frameRate,
      masterSize: [master.width, master.height],
      masterDuration: master.duration,
      added: plan.add.length,
      updated: plan.update.length,
      removed: plan.remove.length,
      pictures: placed,
      missingPictures: missing,
      audio: audioPlaced,
      boardTrack: boardTrack,
      cuts: resultCuts
    });

    var ja = "「" + master.name + "」に同期しました: 追加 " + plan.add.length + " / 更新 " + plan.update.length;
    ja += " / 退避 " + plan.remove.length + " / 絵 " + placed;
    var en = "Synced to \"" + master.name + "\": " + plan.add.length + " added / " + plan.update.length;
    en += " updated / " + plan.remove.length + " moved to _removed / " + placed + " pictures";
    var ko = "\"" + master.name + "\"에 동기화했습니다: 추가 " + plan.add.length + " / 업데이트 " + plan.update.length;
    ko += " / 보관 " + plan.remove.length + " / 그림 " + placed;
    if (audioPlaced) {
      ja += " / 音源";
      en += " / audio";
      ko += " / 오디오";
    }
    if (extended) {
      ja += "（コンポ長を延長）";
      en += " (comp extended)";
      ko += " (컴포지션 길이 연장)";
    }
    if (missing.length > 0) {
      ja += "\n見つからなかった絵: " + missing.join(", ");
      en += "\nPictures not found: " + missing.join(", ");
      ko += "\n찾지 못한 그림: " + missing.join(", ");
    }
    showAlert(ja, en, ko);
  } catch (e) {
    var message = e && e.message ? e.message : String(e);
    var line = e && e.line ? e.line : null;
    if (line !== null) {
      fail(
        "予期しないエラーが発生しました: " + message + "（" + line + " 行目）",
        "An unexpected error occurred: " + message + " (line " + line + ")",
        "예기치 않은 오류가 발생했습니다: " + message + " (" + line + "행)"
      );
    } else {
      fail(
        "予期しないエラーが発生しました: " + message,
        "An unexpected error occurred: " + message,
        "예기치 않은 오류가 발생했습니다: " + message
      );
    }
  } finally {
    app.endUndoGroup();
  }
}

if (typeof app !== "undefined" && app && typeof TSPL_TEST === "undefined") {
  try {
    TSPL_main();
  } finally {
    TSPL_CUTLIST = undefined;
    TSPL_AUTO = undefined;
    TSPL_LANG = undefined;
  }
}
