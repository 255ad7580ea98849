#include "shell/shell.hpp"

#include "bridge/tool_windows.hpp"
#include "core/app_paths.hpp"
#include "core/paths.hpp"
#include "shell/host_bridge.hpp"
#include "shell/url_schemes.hpp"
#include "shell/web_window.hpp"
#include "store/runtime_db.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QStandardPaths>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace merx::shell {
namespace {

QString web_storage_dir(const std::filesystem::path& app_data) {
  if (!app_data.empty()) return QString::fromStdString(paths::to_text(app_data / "webview"));
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/webview");
}

}  // namespace

Shell::Shell(AppContext context) : context_(std::move(context)) {
  // Sync commands leave this thread to the windows; those that need it are posted back here.
  dispatcher_.start_command_lane(
      [](std::function<void()> job) { QMetaObject::invokeMethod(qApp, std::move(job), Qt::QueuedConnection); });
  // The storage is made ready on the lane while the web engine starts, so the page's own first command finds it
  // done. A failure here is left to that command, which tries again and reports it.
  dispatcher_.run_on_lane([this] { (void)dispatcher_.store().initialize(); });
  // One named, disk-backed profile for every window: local storage and the broadcast channel are shared
  // between windows and survive restarts.
  profile_ = new QWebEngineProfile(QStringLiteral("merx"));
  const QString storage = web_storage_dir(dispatcher_.store().app_data_dir());
  QDir().mkpath(storage);
  profile_->setPersistentStoragePath(storage);
  profile_->setCachePath(storage + QStringLiteral("/cache"));
  profile_->installUrlSchemeHandler(kAppScheme, new AppSchemeHandler(profile_));
  profile_->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(context_.asset_scope, profile_));

  // A page asking for the interface's tool page in a new window gets the tool's own window, as the command does.
  open_tool_window_from_page = [this](const QString& tool_id, const QString& title) {
    (void)open_tool_window(tool_id.toStdString(), title.toStdString());
  };

  QWebEngineSettings* settings = profile_->settings();
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);

  QWebEngineScript bootstrap;
  bootstrap.setName(QStringLiteral("merx-host-bridge"));
  bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bootstrap.setWorldId(QWebEngineScript::MainWorld);
  bootstrap.setRunsOnSubFrames(false);
  bootstrap.setSourceCode(bridge_bootstrap_script());
  profile_->scripts()->insert(bootstrap);

  // Generated documents (reports) are offered as downloads; without a handler they would silently vanish.
  QObject::connect(profile_, &QWebEngineProfile::downloadRequested, profile_, [](QWebEngineDownloadRequest* download) {
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString target = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggested);
    if (target.isEmpty()) {
      download->cancel();
      return;
    }
    const QFileInfo info(target);
    download->setDownloadDirectory(info.absolutePath());
    download->setDownloadFileName(info.fileName());
    download->accept();
  });
}

Shell::~Shell() {
  dispatcher_.shut_down();
  // Pages must go before the profile they use.
  const auto windows = live_windows_;
  for (const auto& window : windows) delete window.data();
  delete profile_;
}

void Shell::open_main_window() {
  const AppConfig& config = context_.config;
  QUrl page;
  page.setScheme(QString::fromLatin1(kAppScheme));
  page.setHost(QStringLiteral("localhost"));
  page.setPath(QLatin1Char('/') + config.main_page);
  auto* window = new WebWindow(*this, config.main_label, config.product_name, page);
  window->show();
}

void Shell::emit_all(const QString& event, const QString& payload_json) {
  for (const auto& window : windows_) {
    if (window && window->bridge()) emit window->bridge()->hostEvent(event, payload_json);
  }
}

void Shell::emit_to(const QString& label, const QString& event, const QString& payload_json) {
  const auto it = windows_.constFind(label);
  if (it != windows_.constEnd() && *it && (*it)->bridge()) emit(*it)->bridge()->hostEvent(event, payload_json);
}

Result<bool> Shell::open_tool_window(std::string_view tool_id, const std::string& title) {
  return bridge::open_tool_window(window_system_, tool_id, title);
}

QStringList Shell::open_window_labels() const {
  QStringList labels;
  for (auto it = windows_.constBegin(); it != windows_.constEnd(); ++it) {
    if (*it) labels.append(it.key());
  }
  return labels;
}

WebWindow* Shell::open_window(const QString& label) const {
  const auto it = windows_.constFind(label);
  return it == windows_.constEnd() ? nullptr : it->data();
}

void Shell::window_created(WebWindow* window) {
  windows_.insert(window->label(), window);
  live_windows_.append(window);
}

void Shell::window_closing(const WebWindow* window) {
  // Only when the label still names this window: a new window of the same label may have taken its place.
  const auto it = windows_.find(window->label());
  if (it != windows_.end() && it->data() == window) windows_.erase(it);
}

void Shell::window_destroyed(const WebWindow* window) {
  window_closing(window);
  live_windows_.removeIf([window](const QPointer<WebWindow>& live) { return live.isNull() || live.data() == window; });
}

}  // namespace merx::shell
