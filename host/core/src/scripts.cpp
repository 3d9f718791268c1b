#include "kestrow/scripts.h"

namespace kestrow {

// The page-side bridge object. Calls travel as DOM events to the relay in the bridge world,
// which alone can reach the host's message handler; answers come back the same way.
const char* const kBridgeObjectScript = R"JS((function () {
  if (window.__KESTROW_HOST__) return;
  var seq = 0;
  var pending = new Map();
  window.addEventListener('kestrow:reply', function (e) {
    var m;
    try { m = JSON.parse(e.detail); } catch (_) { return; }
    var p = m && pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value); else p.reject(new Error(String(m.error)));
  });
  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      var id = ++seq;
      var detail;
      try {
        detail = JSON.stringify({ id: id, command: String(command), args: args === undefined ? {} : args });
      } catch (err) {
        reject(new Error('invalid arguments for command ' + command + ': ' + err.message));
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      window.dispatchEvent(new CustomEvent('kestrow:invoke', { detail: detail }));
    });
  }
  Object.defineProperty(window, '__KESTROW_HOST__', {
    value: Object.freeze({ invoke: invoke }), writable: false, configurable: false, enumerable: false
  });
})();)JS";

// Runs in the bridge world. `self.origin` there is the frame's real origin: page scripts can
// neither reach this world nor change what it reads.
const char* const kBridgeRelayScript = R"JS((function () {
  if (window.__kestrowRelay) return;
  window.__kestrowRelay = true;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kestrow;
  window.addEventListener('kestrow:invoke', function (e) {
    var req;
    try { req = JSON.parse(e.detail); } catch (_) { return; }
    if (!req || typeof req.id !== 'number') return;
    function reply(m) {
      m.id = req.id;
      window.dispatchEvent(new CustomEvent('kestrow:reply', { detail: JSON.stringify(m) }));
    }
    if (!handler) { reply({ ok: false, error: 'the host bridge is not available' }); return; }
    var args;
    try { args = JSON.stringify(req.args); } catch (_) { args = 'null'; }
    handler.postMessage({ command: String(req.command), args: args === undefined ? 'null' : args,
                          origin: String(self.origin) })
      .then(function (v) {
        var value = null;
        try { value = JSON.parse(v); } catch (_) {}
        reply({ ok: true, value: value });
      }, function (err) {
        reply({ ok: false, error: err && err.message !== undefined ? err.message : String(err) });
      });
  });
})();)JS";

// The drag handle: install once, primary button, top 54 CSS pixels, not on controls.
const char* const kDragHandleScript =
    R"JS((function(){if(window.__dragShim)return;window.__dragShim=true;document.addEventListener('mousedown',function(e){if(e.button!==0||e.clientY>54)return;var t=e.target;if(t&&t.closest&&(t.closest('a,button,input,textarea,select,[role="button"],[contenteditable],svg,img')||t.hasAttribute('data-kestrow-drag-region')))return;var h=window.__KESTROW_HOST__;if(h)try{h.invoke('start_dragging',{}).catch(function(){})}catch(_){}})})();)JS";

// The toolkit's drag-region attribute: a press directly on an element that carries it moves the
// window, a double-click toggles maximise. Children of the element keep their clicks.
const char* const kDragRegionScript = R"JS((function () {
  if (window.__kestrowDragRegion) return;
  window.__kestrowDragRegion = true;
  document.addEventListener('mousedown', function (e) {
    var t = e.target;
    if (e.button !== 0 || !t || !t.hasAttribute || !t.hasAttribute('data-kestrow-drag-region')) return;
    var h = window.__KESTROW_HOST__;
    if (!h) return;
    if (e.detail === 2) {
      e.preventDefault();
      h.invoke('internal_toggle_maximize', {}).catch(function () {});
    } else if (e.detail === 1) {
      e.preventDefault();
      h.invoke('start_dragging', {}).catch(function () {});
    }
  });
})();)JS";

// The link interception: new-context links (or Ctrl/Shift) with a web, mail or phone
// address go to the opener instead; its scope lets only https through. SVG anchors count too:
// their address (href or xlink:href) and target are animated strings, read as they stand now.
const char* const kLinkInterceptionScript = R"JS((function () {
  if (window.__kestrowLinks) return;
  window.__kestrowLinks = true;
  function current(v) {
    if (v && typeof v === 'object' && 'animVal' in v) v = v.animVal;
    return typeof v === 'string' ? v : '';
  }
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = typeof e.composedPath === 'function' ? e.composedPath() : [e.target];
    var link = null;
    for (var i = 0; i < path.length; i++) {
      var n = path[i];
      if (n && n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area') &&
          (n.hasAttribute('href') || n.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'))) {
        link = n;
        break;
      }
    }
    var address = link ? current(link.href) : '';
    if (!address) return;
    if (!(current(link.target) === '_blank' || e.ctrlKey || e.shiftKey)) return;
    var url;
    try { url = new URL(address, document.baseURI); } catch (_) { return; }
    if (['http:', 'https:', 'mailto:', 'tel:'].indexOf(url.protocol) < 0) return;
    e.preventDefault();
    var h = window.__KESTROW_HOST__;
    if (h) h.invoke('open_url', { url: url.href, with: null }).catch(function () {});
  });
})();)JS";

const char* const kFirstPaintScript = R"JS((function () {
  if (window.__kestrowFirstPaint) return;
  window.__kestrowFirstPaint = true;
  var sent = false;
  function send(kind, t) {
    if (sent) return;
    sent = true;
    window.webkit.messageHandlers.kestrowBench.postMessage(kind + ' ' + (performance.timeOrigin + t).toFixed(1));
  }
  var types = (window.PerformanceObserver && PerformanceObserver.supportedEntryTypes) || [];
  if (types.indexOf('paint') >= 0) {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (e) {
        if (e.name === 'first-contentful-paint') send('fcp', e.startTime);
      });
    }).observe({ type: 'paint', buffered: true });
  } else {
    window.addEventListener('load', function () {
      requestAnimationFrame(function () { requestAnimationFrame(function () { send('raf', performance.now()); }); });
    });
  }
})();)JS";

}  // namespace kestrow
