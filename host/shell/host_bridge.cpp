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
  QFile bootstrap(QStringLiteral(":/shell/bootstrap.js"));
  QString source;
  if (bootstrap.open(QIODevice::ReadOnly)) source = QString::fromUtf8(bootstrap.readAll());
  // The library goes inside the script's function, where its marker line stands.
  source.replace(QStringLiteral("/* qwebchannel.js */"), channel_source);
  return source;
}

}  // namespace merx::shell
