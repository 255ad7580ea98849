#pragma once

#include "bridge/dispatcher.hpp"
#include "shell/app_context.hpp"
#include "shell/qt_platform.hpp"

#include <QMap>
#include <QPointer>
#include <QString>

class QWebEngineProfile;

namespace merx::shell {

class WebWindow;

// The running application: the command dispatcher, the shared web profile and the windows by label.
class Shell {
 public:
  explicit Shell(AppContext context);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  void open_main_window();

  bridge::Dispatcher& dispatcher() { return dispatcher_; }
  QtPlatform& platform() { return platform_; }
  QWebEngineProfile* profile() const { return profile_; }
  const AppContext& context() const { return context_; }

  // Delivers an event to every window / to the window with this label (nothing when it does not exist).
  void emit_all(const QString& event, const QString& payload_json);
  void emit_to(const QString& label, const QString& event, const QString& payload_json);

  // Asks every window except `except` to close, as a click on its close button would.
  void request_close_all(const WebWindow* except);

  void window_created(WebWindow* window);
  void window_destroyed(const QString& label);

 private:
  AppContext context_;
  bridge::Dispatcher dispatcher_;
  QtPlatform platform_;
  QWebEngineProfile* profile_ = nullptr;
  QMap<QString, QPointer<WebWindow>> windows_;
};

}  // namespace merx::shell
