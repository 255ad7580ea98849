// The page side of the host bridge, run in every page before its own scripts. It defines window.merxHost
// (invoke, listen, emit, emitTo) over the web channel. The host puts the QWebChannel library in place of the
// marker line below, inside this function, so the library's names stay out of the page's globals.
/* global QWebChannel, qt */
(function () {
  'use strict';
  if (window.merxHost) return;
  /* qwebchannel.js */
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  function parse(text) {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }
  const channelReady = new Promise(function (resolve) {
    function connect() {
      if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        setTimeout(connect, 5);
        return;
      }
      new QWebChannel(qt.webChannelTransport, function (channel) {
        const bridge = channel.objects.merxBridge;
        bridge.replied.connect(function (id, ok, json) {
          const waiter = pending.get(id);
          if (!waiter) return;
          pending.delete(id);
          const value = parse(json);
          if (ok) waiter.resolve(value);
          else waiter.reject(value);
        });
        bridge.hostEvent.connect(function (event, json) {
          const handlers = listeners.get(event);
          if (!handlers) return;
          const payload = parse(json);
          for (const handler of Array.from(handlers)) {
            try {
              handler(payload);
            } catch (error) {
              setTimeout(function () {
                throw error;
              });
            }
          }
        });
        resolve(bridge);
      });
    }
    connect();
  });
  function payloadText(payload) {
    const text = JSON.stringify(payload === undefined ? null : payload);
    return text === undefined ? 'null' : text;
  }
  const host = {
    invoke: function (command, args) {
      return channelReady.then(function (bridge) {
        return new Promise(function (resolve, reject) {
          const id = nextId++;
          pending.set(id, { resolve: resolve, reject: reject });
          bridge.invoke(id, String(command), JSON.stringify(args === undefined ? {} : args));
        });
      });
    },
    listen: function (event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = function (payload) {
        handler(payload);
      };
      listeners.get(name).add(entry);
      return Promise.resolve(function unlisten() {
        const handlers = listeners.get(name);
        if (handlers) handlers.delete(entry);
      });
    },
    emit: function (event, payload) {
      return channelReady.then(function (bridge) {
        bridge.emitEvent(String(event), payloadText(payload));
      });
    },
    emitTo: function (label, event, payload) {
      return channelReady.then(function (bridge) {
        bridge.emitEventTo(String(label), String(event), payloadText(payload));
      });
    },
  };
  Object.defineProperty(window, 'merxHost', { value: Object.freeze(host), writable: false, configurable: false });
})();
