#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace merx::shell {

class Shell;

// The object each window's page reaches over its web channel. The page-side script wraps it as window.merxHost.
class HostBridge : public QObject {
  Q_OBJECT
 public:
  HostBridge(Shell& shell, QString label, QObject* parent);
  const QString& label() const { return label_; }

 public slots:
  void invoke(int id, const QString& command, const QString& argumentsJson);
  void emitEvent(const QString& event, const QString& payloadJson);
  void emitEventTo(const QString& label, const QString& event, const QString& payloadJson);

 signals:
  void replied(int id, bool ok, const QString& json);
  void hostEvent(const QString& event, const QString& payloadJson);

 private:
  Shell& shell_;
  QString label_;
};

// The script injected into every page before its own scripts run (shell/bootstrap.js with the web channel
// library inside): defines window.merxHost.
QString bridge_bootstrap_script();

}  // namespace merx::shell
