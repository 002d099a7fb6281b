// The host bridge, injected by the host into every page of its own scheme before the
// page's scripts run. "__TESSAPLAN_LABELS__" is replaced with {"window":…,"webview":…} (and
// "testHooks": true in test builds).
(() => {
  if (window.__TESSAPLAN_IPC__) return;
  const labels = __TESSAPLAN_LABELS__;
  const callbacks = new Map();
  let nextCallback = 1;

  const encoder = new TextEncoder();

  async function invoke(cmd, args = {}, options = {}) {
    const raw = args instanceof Uint8Array || args instanceof ArrayBuffer;
    const headers = new Headers(options.headers || {});
    headers.set('content-type', raw ? 'application/octet-stream' : 'application/json');
    const body = raw ? args : encoder.encode(JSON.stringify(args === undefined ? {} : args));
    // The engine tells the host no length: the host refuses a body too large from this one
    // before reading it.
    headers.set('x-body-length', String(body.byteLength));
    const response = await fetch('/__ipc/' + encodeURIComponent(cmd), { method: 'POST', headers, body });
    const type = response.headers.get('content-type') || '';
    if (!response.ok) {
      const text = await response.text();
      let reason;
      try {
        reason = JSON.parse(text);
      } catch {
        reason = text;
      }
      throw reason;
    }
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer());
    return JSON.parse(await response.text());
  }

  function transformCallback(callback, once = false) {
    const id = nextCallback++;
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Called by the host through script evaluation to deliver events.
  function runCallback(id, data) {
    const callback = callbacks.get(id);
    if (callback) callback(data);
  }

  Object.defineProperty(window, '__TESSAPLAN_IPC__', {
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback,
      runCallback,
      metadata: Object.freeze({
        currentWindow: { label: labels.window },
        currentWebview: { label: labels.webview },
        testHooks: labels.testHooks === true,
      }),
    }),
    writable: false,
    configurable: false,
  });
})();
