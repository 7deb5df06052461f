// The page side of the shell's bridge, injected into every page of the application origin before
// its own scripts run. The shell calls this function with {label, key}: the window's label and the
// launch key that marks requests as coming from the application's own pages. Pages reach it as
// window.__TLW__ (wrapped by frontend/src/lib/shell/bridge.ts).
//
// Requests: {k: key, c: name, a: JSON text of the arguments, p: JSON text of byte paths, b: base64[]}.
// Every Uint8Array (or ArrayBuffer) in the arguments is sent as base64 beside the JSON, with its
// path; the back end puts the bytes back where they were, so commands see byte arrays as usual.
// Answers: {"v": value, "b": [[path, base64], ...]} with each byte array arriving as a Uint8Array
// at its path, or {"r": base64} for a raw byte answer, which arrives as one Uint8Array.
(function (init) {
  'use strict';
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tlw;
  if (!channel) {
    return;
  }
  const label = init.label;
  const key = init.key;

  const toBase64 = typeof Uint8Array.prototype.toBase64 === 'function'
    ? (u8) => u8.toBase64()
    : (u8) => {
        let s = '';
        for (let i = 0; i < u8.length; i += 0x8000) {
          s += String.fromCharCode.apply(null, u8.subarray(i, i + 0x8000));
        }
        return btoa(s);
      };
  const fromBase64 = typeof Uint8Array.fromBase64 === 'function'
    ? (text) => Uint8Array.fromBase64(text)
    : (text) => {
        const s = atob(text);
        const out = new Uint8Array(s.length);
        for (let i = 0; i < s.length; i++) {
          out[i] = s.charCodeAt(i);
        }
        return out;
      };

  // Replaces byte arrays by null, collecting [path, base64]; the rest keeps JSON's own rules.
  function strip(value, path, paths, blobs) {
    if (value instanceof Uint8Array || value instanceof ArrayBuffer) {
      paths.push(path.slice());
      blobs.push(toBase64(value instanceof ArrayBuffer ? new Uint8Array(value) : value));
      return null;
    }
    if (Array.isArray(value)) {
      const out = new Array(value.length);
      for (let i = 0; i < value.length; i++) {
        path.push(i);
        out[i] = strip(value[i], path, paths, blobs);
        path.pop();
      }
      return out;
    }
    if (value !== null && typeof value === 'object' && typeof value.toJSON !== 'function') {
      const out = {};
      for (const k of Object.keys(value)) {
        path.push(k);
        out[k] = strip(value[k], path, paths, blobs);
        path.pop();
      }
      return out;
    }
    return value;
  }

  function decode(text) {
    const reply = JSON.parse(text);
    if (typeof reply.r === 'string') {
      return fromBase64(reply.r);
    }
    let value = reply.v;
    for (const [path, data] of reply.b || []) {
      const bytes = fromBase64(data);
      if (path.length === 0) {
        value = bytes;
        continue;
      }
      let at = value;
      for (let i = 0; i < path.length - 1; i++) {
        at = at[path[i]];
      }
      at[path[path.length - 1]] = bytes;
    }
    return value;
  }

  function invoke(cmd, args) {
    const paths = [];
    const blobs = [];
    const plain = args === undefined ? {} : strip(args, [], paths, blobs);
    const message = { k: key, c: String(cmd), a: JSON.stringify(plain), p: paths.length ? JSON.stringify(paths) : '', b: blobs };
    return channel.postMessage(message).then(decode, (e) => {
      throw typeof e === 'string' ? e : (e && e.message) || String(e);
    });
  }

  // Event listeners of this page, by event name, then by listener id.
  const listeners = new Map();
  let nextId = 1;

  async function listen(event, handler) {
    const id = nextId++;
    if (!listeners.has(event)) {
      listeners.set(event, new Map());
    }
    listeners.get(event).set(id, handler);
    try {
      await invoke('plugin:event|listen', { event, handler: id });
    } catch (e) {
      listeners.get(event).delete(id);
      throw e;
    }
    return () => {
      const set = listeners.get(event);
      if (!set || !set.delete(id)) {
        return Promise.resolve();
      }
      return invoke('plugin:event|unlisten', { event, eventId: id });
    };
  }

  function deliver(text) {
    const message = JSON.parse(text);
    const set = listeners.get(message.event);
    if (!set) {
      return;
    }
    for (const [id, handler] of Array.from(set)) {
      try {
        handler({ event: message.event, id, source: message.source, payload: message.payload });
      } catch (e) {
        console.error('[events]', e);
      }
    }
  }

  // Links to the web open with the desktop instead of inside the window: a primary click on a link
  // whose target is "_blank", or any such click with Ctrl or Shift held.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) {
      return;
    }
    const a = e.composedPath().find((el) => el instanceof Node && el.nodeName.toUpperCase() === 'A');
    if (!a || !a.href) {
      return;
    }
    if (!(a.target === '_blank' || e.ctrlKey || e.shiftKey)) {
      return;
    }
    let url;
    try {
      url = new URL(a.href);
    } catch {
      return;
    }
    if (['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) {
      e.preventDefault();
      invoke('plugin:opener|open_url', { url: url.toString() }).catch((err) => console.error('[opener]', err));
    }
  });

  const api = Object.freeze({
    label,
    invoke,
    listen,
    emit: (event, payload) => invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload }),
    emitTo: (target, event, payload) =>
      invoke('plugin:event|emit_to', { target, event, payload: payload === undefined ? null : payload }),
    openWindow: (windowLabel, options) =>
      invoke('plugin:webview|create_webview_window', { options: Object.assign({}, options, { label: windowLabel }) }),
  });
  Object.defineProperty(window, '__TLW__', { value: api, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(window, '__TLW_DELIVER__', { value: deliver, enumerable: false, configurable: false, writable: false });
})
