#include "shell/qt_window_system.hpp"

#include "shell/host_bridge.hpp"
#include "shell/shell.hpp"
#include "shell/web_window.hpp"

#include <QUrl>

#include <exception>

namespace merx::shell {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

std::vector<std::string> QtWindowSystem::open_labels() {
  std::vector<std::string> labels;
  for (const QString& label : shell_.open_window_labels()) labels.push_back(label.toStdString());
  return labels;
}

bool QtWindowSystem::exists(const std::string& label) { return shell_.open_window(qt(label)) != nullptr; }

std::optional<std::string> QtWindowSystem::title(const std::string& label) {
  WebWindow* window = shell_.open_window(qt(label));
  if (window == nullptr) return std::nullopt;
  return window->windowTitle().toStdString();
}

void QtWindowSystem::raise(const std::string& label) {
  WebWindow* window = shell_.open_window(qt(label));
  if (window == nullptr) return;
  // Un-minimise without undoing a maximised state, then show and focus.
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

std::optional<std::string> QtWindowSystem::create(const platform::WindowRequest& request) {
  QUrl page;
  page.setScheme(QString::fromLatin1(kAppScheme));
  page.setHost(QStringLiteral("localhost"));
  const QString address = qt(request.page);
  const qsizetype query = address.indexOf(QLatin1Char('?'));
  page.setPath(query < 0 ? address : address.left(query));
  if (query >= 0) page.setQuery(address.mid(query + 1));
  if (!page.isValid()) return "无法打开窗口：页面地址无效";
  try {
    auto* window = new WebWindow(shell_, qt(request.label), qt(request.title), page);
    window->resize(request.width, request.height);
    window->setMinimumSize(request.min_width, request.min_height);
    window->show();
  } catch (const std::exception& error) {
    return std::string("无法打开窗口：") + error.what();
  }
  return std::nullopt;
}

std::optional<std::string> QtWindowSystem::request_close(const std::string& label) {
  WebWindow* window = shell_.open_window(qt(label));
  if (window == nullptr) return "窗口不存在：" + label;
  window->close();
  return std::nullopt;
}

bool QtWindowSystem::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
  WebWindow* window = shell_.open_window(qt(label));
  if (window == nullptr || window->bridge() == nullptr) return false;
  emit window->bridge()->hostEvent(qt(event), qt(payload_json));
  return true;
}

}  // namespace merx::shell
