#pragma once

#include <QMainWindow>
#include <QString>

class QWebEngineView;
class QWebChannel;
class QWebEngineNewWindowRequest;

namespace merx::shell {

class HostBridge;
class Shell;

// A native window with a web view, its own web channel and a label.
class WebWindow : public QMainWindow {
  Q_OBJECT
 public:
  WebWindow(Shell& shell, QString label, const QString& title, const QUrl& page);
  ~WebWindow() override;

  const QString& label() const { return label_; }
  HostBridge* bridge() const { return bridge_; }
  QWebEngineView* view() const { return view_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_menu();
  // A page asked for a new window: the host decides where it goes, and never leaves the request pending.
  void route_new_window(QWebEngineNewWindowRequest& request);

  Shell& shell_;
  QString label_;
  QWebEngineView* view_ = nullptr;
  QWebChannel* channel_ = nullptr;
  HostBridge* bridge_ = nullptr;
};

}  // namespace merx::shell
