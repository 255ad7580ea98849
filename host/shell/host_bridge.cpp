#include "shell/host_bridge.hpp"

#include "shell/shell.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

namespace merx::shell {

HostBridge::HostBridge(Shell& shell, QString label, QObject* parent)
    : QObject(parent), shell_(shell), label_(std::move(label)) {}

void HostBridge::invoke(int id, const QString& command, const QString& argumentsJson) {
  QPointer<HostBridge> self(this);
  bridge::CommandContext context{&shell_.platform(), label_.toStdString(), &shell_.window_system()};
  shell_.dispatcher().dispatch(command.toStdString(), argumentsJson.toStdString(), std::move(context),
                               [self, id](bridge::Reply reply) {
                                 // Async commands answer from a worker thread. The reply is handed to the main thread,
                                 // and only there is the window's bridge looked at (it may have closed meanwhile).
                                 QMetaObject::invokeMethod(
                                     qApp,
                                     [self, id, ok = reply.ok, json = QString::fromStdString(reply.json)] {
                                       if (self) emit self->replied(id, ok, json);
                                     },
                                     Qt::AutoConnection);
                               });
}

void HostBridge::emitEvent(const QString& event, const QString& payloadJson) { shell_.emit_all(event, payloadJson); }

void HostBridge::emitEventTo(const QString& label, const QString& event, const QString& payloadJson) {
  shell_.emit_to(label, event, payloadJson);
}

QString bridge_bootstrap_script() {
  QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString channel_source;
  if (channel.open(QIODevice::ReadOnly)) channel_source = QString::fromUtf8(channel.readAll());
  return QStringLiteral("(function () {\n'use strict';\nif (window.merxHost) return;\n") + channel_source +
         QStringLiteral(R"js(
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  function parse(text) {
    try { return JSON.parse(text); } catch (error) { return text; }
  }
  const channelReady = new Promise(function (resolve) {
    function connect() {
      if (typeof qt === 'undefined' || !qt.webChannelTransport) { setTimeout(connect, 5); return; }
      new QWebChannel(qt.webChannelTransport, function (channel) {
        const bridge = channel.objects.merxBridge;
        bridge.replied.connect(function (id, ok, json) {
          const waiter = pending.get(id);
          if (!waiter) return;
          pending.delete(id);
          const value = parse(json);
          if (ok) waiter.resolve(value); else waiter.reject(value);
        });
        bridge.hostEvent.connect(function (event, json) {
          const handlers = listeners.get(event);
          if (!handlers) return;
          const payload = parse(json);
          for (const handler of Array.from(handlers)) {
            try { handler(payload); } catch (error) { setTimeout(function () { throw error; }); }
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
      const entry = function (payload) { handler(payload); };
      listeners.get(name).add(entry);
      return Promise.resolve(function unlisten() {
        const handlers = listeners.get(name);
        if (handlers) handlers.delete(entry);
      });
    },
    emit: function (event, payload) {
      return channelReady.then(function (bridge) { bridge.emitEvent(String(event), payloadText(payload)); });
    },
    emitTo: function (label, event, payload) {
      return channelReady.then(function (bridge) {
        bridge.emitEventTo(String(label), String(event), payloadText(payload));
      });
    },
  };
  Object.defineProperty(window, 'merxHost', { value: Object.freeze(host), writable: false, configurable: false });
})();
)js");
}

}  // namespace merx::shell
