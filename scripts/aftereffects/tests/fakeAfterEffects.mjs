// A fake After Effects for the cut-sync script: the parts of its ExtendScript object model
// that the program relies on (application, project items, compositions, layers, properties
// by match name, markers, undo groups, ScriptUI dialogs, File and Folder), kept as plain
// objects a test can inspect. Files are real files on disk.
//
// Every change to the project is logged with whether an undo group was open, so a test can
// tell that a run changed nothing, or changed everything inside one undo step.

import fs from 'node:fs';
import path from 'node:path';

export function createAfterEffects({ userData, isoLanguage = 'en_US', ui = {} } = {}) {
  const log = []; // {op, inUndo}
  const undo = { depth: 0, groups: [] };
  const alerts = [];
  let nextId = 1;

  function changed(op) {
    log.push({ op, inUndo: undo.depth > 0 });
  }

  // ---- files

  class File {
    constructor(p) {
      this.fsName = String(p instanceof File ? p.fsName : p);
      this.encoding = 'BINARY';
      this._mode = null;
      this._buffer = '';
    }
    get exists() {
      try {
        return fs.statSync(this.fsName).isFile();
      } catch {
        return false;
      }
    }
    get name() {
      return path.basename(this.fsName);
    }
    get parent() {
      return new Folder(path.dirname(this.fsName));
    }
    open(mode) {
      if (mode === 'r' && !this.exists) return false;
      this._mode = mode;
      this._buffer = '';
      return true;
    }
    read() {
      const text = fs.readFileSync(this.fsName, 'utf8');
      return text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
    }
    write(text) {
      this._buffer += String(text);
      return true;
    }
    close() {
      if (this._mode === 'w') fs.writeFileSync(this.fsName, this._buffer, 'utf8');
      this._mode = null;
      return true;
    }
    static openDialog(title, filter, multi) {
      return ui.openDialog ? ui.openDialog({ title, filter, multi }) : null;
    }
  }

  class Folder {
    constructor(p) {
      this.fsName = String(p);
    }
    get exists() {
      try {
        return fs.statSync(this.fsName).isDirectory();
      } catch {
        return false;
      }
    }
    static get userData() {
      return new Folder(userData);
    }
  }

  // ---- properties

  const groupSchema = {
    'ADBE Transform Group': [
      'ADBE Anchor Point',
      'ADBE Position',
      'ADBE Scale',
      'ADBE Rotate Z',
      'ADBE Opacity',
    ],
    'ADBE Vector Group': [['ADBE Vectors Group', []], 'ADBE Vector Transform Group'],
    'ADBE Vector Shape - Rect': [
      'ADBE Vector Rect Size',
      'ADBE Vector Rect Position',
      'ADBE Vector Rect Roundness',
    ],
    'ADBE Vector Graphic - Fill': ['ADBE Vector Fill Color', 'ADBE Vector Fill Opacity'],
    'ADBE Audio Group': ['ADBE Audio Levels'],
  };

  class Property {
    constructor(layer, matchName) {
      this.layer = layer;
      this.matchName = matchName;
      this.name = matchName;
      this.value = null;
      this._expression = '';
    }
    setValue(value) {
      this.layer._mustBeUnlocked('setValue ' + this.matchName);
      changed('setValue ' + this.matchName);
      // Arrays come from the script's realm; kept as plain arrays of this one.
      this.value = Array.isArray(value) ? Array.from(value) : value;
    }
    get expression() {
      return this._expression;
    }
    set expression(text) {
      this.layer._mustBeUnlocked('expression');
      changed('expression ' + this.matchName);
      this._expression = text;
    }
  }

  class PropertyGroup {
    constructor(layer, matchName, children) {
      this.layer = layer;
      this.matchName = matchName;
      this.name = matchName;
      this.children = [];
      for (const child of children ?? groupSchema[matchName] ?? []) {
        if (Array.isArray(child)) this.children.push(new PropertyGroup(layer, child[0], child[1]));
        else if (groupSchema[child]) this.children.push(new PropertyGroup(layer, child));
        else this.children.push(new Property(layer, child));
      }
    }
    property(name) {
      return this.children.find((c) => c.matchName === name || c.name === name) ?? null;
    }
    get numProperties() {
      return this.children.length;
    }
    addProperty(matchName) {
      this.layer._mustBeUnlocked('addProperty');
      changed('addProperty ' + matchName);
      const child = new PropertyGroup(this.layer, matchName);
      this.children.push(child);
      return child;
    }
  }

  class MarkerValue {
    constructor(comment) {
      this.comment = comment === undefined ? '' : String(comment);
    }
  }

  class MarkerProperty {
    constructor(owner) {
      this.owner = owner;
      this.keys = []; // {time, value}, by time
    }
    get numKeys() {
      return this.keys.length;
    }
    keyTime(i) {
      return this.keys[i - 1].time;
    }
    keyValue(i) {
      return this.keys[i - 1].value;
    }
    setValueAtTime(time, value) {
      this.owner._mustBeUnlocked?.('marker');
      changed('marker');
      this.keys = this.keys.filter((k) => Math.abs(k.time - time) > 1e-9);
      this.keys.push({ time, value });
      this.keys.sort((a, b) => a.time - b.time);
    }
    removeKey(i) {
      this.owner._mustBeUnlocked?.('marker');
      changed('removeKey');
      this.keys.splice(i - 1, 1);
    }
    comments() {
      return this.keys.map((k) => [k.value.comment, k.time]);
    }
  }

  // ---- layers

  class Layer {
    constructor(comp, source, name) {
      this.containingComp = comp;
      this.source = source;
      this.name = name;
      this.comment = '';
      this.locked = false;
      this.guideLayer = false;
      this.enabled = true;
      this.audioEnabled = Boolean(source && source.hasAudio);
      this.threeDLayer = false;
      this._start = 0;
      this._in = 0;
      this._out = source && source.duration > 0 ? source.duration : comp.duration;
      this.groups = [new PropertyGroup(this, 'ADBE Transform Group'), new MarkerProperty(this)];
      this.groups[1].matchName = 'ADBE Marker';
      if (source && source.hasAudio) this.groups.push(new PropertyGroup(this, 'ADBE Audio Group'));
    }
    _mustBeUnlocked(what) {
      if (this.locked) throw new Error('the layer "' + this.name + '" is locked: ' + what);
    }
    _span() {
      // A layer of a composition or a sound shows at most its source's length.
      const limited = this.source && this.source.duration > 0;
      return limited ? [this._start, this._start + this.source.duration] : [-Infinity, Infinity];
    }
    get index() {
      return this.containingComp.layers._list.indexOf(this) + 1;
    }
    get startTime() {
      return this._start;
    }
    set startTime(t) {
      this._mustBeUnlocked('startTime');
      changed('startTime');
      const delta = t - this._start;
      this._start = t;
      this._in += delta;
      this._out += delta;
    }
    get inPoint() {
      return this._in;
    }
    set inPoint(t) {
      this._mustBeUnlocked('inPoint');
      changed('inPoint');
      const v = Math.max(t, this._span()[0]);
      if (v >= this._out) throw new Error('in point after the out point');
      this._in = v;
    }
    get outPoint() {
      return this._out;
    }
    set outPoint(t) {
      this._mustBeUnlocked('outPoint');
      changed('outPoint');
      const v = Math.min(t, this._span()[1]);
      if (v <= this._in) throw new Error('out point before the in point');
      this._out = v;
    }
    property(name) {
      if (name === 'Marker' || name === 'ADBE Marker') return this.groups[1];
      return this.groups.find((g) => g.matchName === name) ?? null;
    }
    replaceSource(item) {
      this._mustBeUnlocked('replaceSource');
      changed('replaceSource');
      this.source = item;
    }
    _move(to) {
      this._mustBeUnlocked('move');
      changed('move');
      const list = this.containingComp.layers._list;
      list.splice(list.indexOf(this), 1);
      list.splice(to, 0, this);
      this.containingComp.layers._index();
    }
    moveToBeginning() {
      this._move(0);
    }
    moveToEnd() {
      this._move(this.containingComp.layers._list.length - 1);
    }
    moveBefore(other) {
      other._mustBeUnlocked('move next to it');
      this._mustBeUnlocked('move');
      changed('move');
      const list = this.containingComp.layers._list;
      list.splice(list.indexOf(this), 1);
      list.splice(list.indexOf(other), 0, this);
      this.containingComp.layers._index();
    }
    remove() {
      this._mustBeUnlocked('remove');
      changed('remove layer');
      const list = this.containingComp.layers._list;
      list.splice(list.indexOf(this), 1);
      this.containingComp.layers._index();
    }
  }

  class LayerCollection {
    constructor(comp) {
      this.comp = comp;
      this._list = [];
    }
    get length() {
      return this._list.length;
    }
    _index() {
      for (let i = 1; i <= this._list.length + 1; i++) delete this[i];
      this._list.forEach((layer, i) => {
        this[i + 1] = layer;
      });
    }
    _top(layer) {
      changed('add layer');
      this._list.unshift(layer);
      this._index();
      return layer;
    }
    add(item) {
      return this._top(new Layer(this.comp, item, item.name));
    }
    addShape() {
      let n = 1;
      while (this._list.some((l) => l.name === 'Shape Layer ' + n)) n++;
      const layer = this._top(new Layer(this.comp, null, 'Shape Layer ' + n));
      layer.groups.push(new PropertyGroup(layer, 'ADBE Root Vectors Group', []));
      return layer;
    }
    byName(name) {
      return this._list.find((l) => l.name === name) ?? null;
    }
  }

  // ---- items

  class Item {
    constructor(project, name) {
      this.project = project;
      this.id = nextId++;
      this._name = name;
      this._comment = '';
      this._parent = project.rootFolder ?? null;
    }
    get name() {
      return this._name;
    }
    set name(v) {
      changed('name');
      this._name = String(v);
    }
    get comment() {
      return this._comment;
    }
    set comment(v) {
      changed('comment');
      this._comment = String(v);
    }
    get parentFolder() {
      return this._parent;
    }
    set parentFolder(folder) {
      changed('parentFolder');
      this._parent = folder;
    }
  }

  class FolderItem extends Item {}

  class CompItem extends Item {
    constructor(project, name, width, height, pixelAspect, duration, frameRate) {
      super(project, name);
      Object.assign(this, { width, height, pixelAspect, frameRate });
      this._duration = duration;
      this.hasAudio = false;
      this.layers = new LayerCollection(this);
      this.markerProperty = new MarkerProperty(this);
    }
    get duration() {
      return this._duration;
    }
    set duration(v) {
      changed('duration');
      this._duration = v;
    }
    openInViewer() {
      this.project.viewer = this;
      return null;
    }
  }

  class FootageItem extends Item {
    constructor(project, file) {
      super(project, file.name);
      this.file = file;
      this._readSource();
    }
    _readSource() {
      const bytes = fs.readFileSync(this.file.fsName);
      const png = bytes.length >= 24 && bytes.toString('latin1', 1, 4) === 'PNG';
      this.width = png ? bytes.readUInt32BE(16) : 0;
      this.height = png ? bytes.readUInt32BE(20) : 0;
      this.hasAudio = !png;
      this.duration = png ? 0 : 10;
      this.reloads = (this.reloads ?? -1) + 1;
    }
    replace(file) {
      changed('replace footage');
      this.file = file;
      this._readSource();
    }
  }

  class ImportOptions {
    constructor(file) {
      this.file = file;
    }
  }

  class Project {
    constructor() {
      this.rootFolder = null;
      this.rootFolder = new FolderItem(this, 'Root');
      this.all = [];
      this.activeItem = null;
      this.viewer = null;
      const project = this;
      this.items = {
        addComp(name, width, height, pixelAspect, duration, frameRate) {
          changed('addComp');
          return project._add(new CompItem(project, name, width, height, pixelAspect, duration, frameRate));
        },
        addFolder(name) {
          changed('addFolder');
          return project._add(new FolderItem(project, name));
        },
      };
    }
    _add(item) {
      this.all.push(item);
      return item;
    }
    get numItems() {
      return this.all.length;
    }
    item(i) {
      return this.all[i - 1];
    }
    importFile(options) {
      changed('importFile');
      return this._add(new FootageItem(this, options.file));
    }
    comps() {
      return this.all.filter((i) => i instanceof CompItem);
    }
    byComment(comment) {
      return this.all.filter((i) => i.comment === comment);
    }
  }

  // ---- ScriptUI

  class Control {
    constructor(type, text, props) {
      this.type = type;
      this.text = text ?? '';
      this.properties = props ?? {};
      this.children = [];
      this.items = [];
      this.value = false;
      this.enabled = true;
      this.preferredSize = { width: -1, height: -1 };
      this._selection = null;
    }
    add(type, bounds, text, props) {
      if (this.type === 'dropdownlist' && type === 'item') {
        const item = { text: bounds, index: this.items.length };
        this.items.push(item);
        return item;
      }
      const control = new Control(type, text, props);
      this.children.push(control);
      return control;
    }
    get selection() {
      return this._selection;
    }
    set selection(v) {
      this._selection = typeof v === 'number' ? (this.items[v] ?? null) : v;
    }
    all() {
      return [this, ...this.children.flatMap((c) => c.all())];
    }
  }

  class Window extends Control {
    constructor(type, title) {
      super(type, title);
      this.title = title;
    }
    show() {
      return ui.dialog ? ui.dialog(this) : 2;
    }
  }

  const app = {
    project: new Project(),
    isoLanguage,
    beginUndoGroup(name) {
      undo.depth++;
      undo.groups.push(name);
    },
    endUndoGroup() {
      undo.depth--;
    },
  };

  const $ = {
    evalFile() {
      throw new Error('evalFile is wired by the harness');
    },
  };

  const globals = {
    app,
    $,
    File,
    Folder,
    Window,
    CompItem,
    FolderItem,
    FootageItem,
    ImportOptions,
    MarkerValue,
    alert: (message) => alerts.push(String(message)),
  };
  return { app, globals, log, undo, alerts, classes: { CompItem, FolderItem, FootageItem, Layer } };
}
