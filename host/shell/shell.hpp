#pragma once

#include "bridge/dispatcher.hpp"
#include "shell/app_context.hpp"
#include "shell/qt_platform.hpp"
#include "shell/qt_window_system.hpp"

#include <QList>
#include <QMap>

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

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

  // Opens the tool's own window, or re-focuses it when it is open already (what `open_tool_window` does).
  // Answers true, or the message why nothing was opened.
  Result<bool> open_tool_window(std::string_view tool_id, const std::string& title);

  bridge::Dispatcher& dispatcher() { return dispatcher_; }
  QtPlatform& platform() { return platform_; }
  QtWindowSystem& window_system() { return window_system_; }
  QWebEngineProfile* profile() const { return profile_; }
  const AppContext& context() const { return context_; }

  // Delivers an event to every window / to the window with this label (nothing when it does not exist).
  void emit_all(const QString& event, const QString& payload_json);
  void emit_to(const QString& label, const QString& event, const QString& payload_json);

  // Open windows: created and not yet asked to close.
  QStringList open_window_labels() const;
  WebWindow* open_window(const QString& label) const;

  void window_created(WebWindow* window);
  // A window whose closing was accepted stops counting as open; it is destroyed a moment later.
  void window_closing(const WebWindow* window);
  void window_destroyed(const WebWindow* window);

  // Opens (or re-focuses) the window of a tool, as the open_tool_window command does; called when a page asks
  // for the interface's tool page in a new window (window.open, the interface's fallback for tool windows).
  std::function<void(const QString& tool_id, const QString& title)> open_tool_window_from_page;

 private:
  AppContext context_;
  bridge::Dispatcher dispatcher_;
  QtPlatform platform_;
  QtWindowSystem window_system_{*this};
  QWebEngineProfile* profile_ = nullptr;
  QMap<QString, QPointer<WebWindow>> windows_;
  // Every window not yet destroyed, closing ones included: pages must go before the profile.
  QList<QPointer<WebWindow>> live_windows_;
};

}  // namespace merx::shell
