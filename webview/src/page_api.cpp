/*
 * Builds the script that installs window.__VASKOR__ in a page: a self-invoking function with fixed
 * text whose single argument is `key`, written as a script literal through JSON. Calls are posted
 * as JSON text to whichever native handler exists, WebKit's messageHandlers or WebView2's
 * chrome.webview, and carry an id, the page token and the key. The native side answers by calling
 * __answer, __event and __channel; __answer and __channel drop anything whose token is not this
 * page's. The object is frozen and non-enumerable, and a second run of the script returns at once.
 */
#include "bridge.hpp"

namespace webview {

// window.__VASKOR__: the page side of the bridge. Protocol in
// webview/README.md.
std::string page_api_script(std::string_view key) {
    // Listener and channel ids come from the same counter as call ids, so none of them ever equals
    // a pending call id. once handles an event that fires before listen resolves: done is set
    // then, and the unlisten runs as soon as the promise gives it. A failed post rejects with the
    // error's message text and removes the pending id. __event does not check the token, so every
    // listener of this page gets each event.
    return "(function (key) {" + std::string(R"JS(
  if (window.__VASKOR__) return;
  // A token of this page load; answers and channel messages meant for an
  // earlier load of the window (call ids start again at each load) carry
  // another token and are dropped.
  var page = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var nextId = 1;
  var pending = new Map();
  var listeners = new Map();
  var channels = new Map();
  function post(message) {
    var text = JSON.stringify(message);
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vaskor) {
      window.webkit.messageHandlers.vaskor.postMessage(text);
    } else if (window.chrome && window.chrome.webview) {
      window.chrome.webview.postMessage(text);
    } else {
      throw new Error('the native bridge is not available');
    }
  }
  function invoke(cmd, args) {
    return new Promise(function (resolve, reject) {
      var id = nextId++;
      pending.set(id, { resolve: resolve, reject: reject });
      try {
        post({ id: id, cmd: cmd, args: args === undefined ? {} : args, page: page, key: key });
      } catch (e) {
        pending.delete(id);
        reject(String(e && e.message ? e.message : e));
      }
    });
  }
  function listen(event, handler) {
    var id = nextId++;
    var set = listeners.get(event);
    if (!set) {
      set = new Map();
      listeners.set(event, set);
    }
    set.set(id, handler);
    return invoke('plugin:event|listen', { event: event, handler: id }).then(
      function () {
        return function unlisten() {
          var current = listeners.get(event);
          if (current) current.delete(id);
          return invoke('plugin:event|unlisten', { event: event, eventId: id });
        };
      },
      function (error) {
        set.delete(id);
        throw error;
      }
    );
  }
  function once(event, handler) {
    var unlisten = null;
    var done = false;
    return listen(event, function (e) {
      if (done) return;
      done = true;
      if (unlisten) unlisten();
      handler(e);
    }).then(function (u) {
      unlisten = u;
      if (done) u();
      return u;
    });
  }
  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: event, payload: payload === undefined ? null : payload });
  }
  function channel(onMessage) {
    var id = nextId++;
    channels.set(id, onMessage);
    return { __channel: id, __page: page, close: function () { channels.delete(id); } };
  }
  var api = {
    invoke: invoke,
    listen: listen,
    once: once,
    emit: emit,
    channel: channel,
    __answer: function (id, ok, value, from) {
      if (from !== page) return;
      var call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value); else call.reject(value);
    },
    __event: function (event, payload) {
      var set = listeners.get(event);
      if (!set) return;
      Array.from(set.entries()).forEach(function (entry) {
        try {
          entry[1]({ event: event, id: entry[0], payload: payload });
        } catch (e) {
          console.error('event listener failed', e);
        }
      });
    },
    __channel: function (id, message, from) {
      if (from !== page) return;
      var cb = channels.get(id);
      if (cb) cb(message);
    }
  };
  Object.defineProperty(window, '__VASKOR__', { value: Object.freeze(api), enumerable: false });
}))JS") + "(" +
           to_script_literal(nlohmann::json(std::string(key))) + ");\n";
}

}  // namespace webview
