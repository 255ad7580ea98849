#include "shell/web_window.hpp"

#include "bridge/new_window.hpp"
#include "bridge/system_commands.hpp"
#include "bridge/tool_windows.hpp"
#include "shell/host_bridge.hpp"
#include "shell/shell.hpp"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace merx::shell {
namespace {

// Takes over a new-window request the host has already dealt with: it is never shown and loads nothing.
class DiscardPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl&, NavigationType, bool) override { return false; }
};

}  // namespace

WebWindow::WebWindow(Shell& shell, QString label, const QString& title, const QUrl& page)
    : shell_(shell), label_(std::move(label)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  const AppConfig& config = shell_.context().config;
  resize(config.width, config.height);
  setMinimumSize(config.min_width, config.min_height);

  auto* web_page = new QWebEnginePage(shell_.profile(), this);
  view_ = new QWebEngineView(this);
  view_->setPage(web_page);
  channel_ = new QWebChannel(this);
  bridge_ = new HostBridge(shell_, label_, this);
  channel_->registerObject(QStringLiteral("merxBridge"), bridge_);
  web_page->setWebChannel(channel_);
  // The page-load hook: tool windows report the start and end of every load to the main window.
  connect(web_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    const bool finished = info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
    bridge::on_page_load(shell_.window_system(), label_.toStdString(), info.url().toString().toStdString(), finished);
  });
  connect(web_page, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) { route_new_window(request); });
  setCentralWidget(view_);
  build_menu();
  shell_.window_created(this);
  view_->load(page);
}

WebWindow::~WebWindow() { shell_.window_destroyed(this); }

void WebWindow::build_menu() {
  // The standard edit menu: the web view's own editing actions, with the platform's shortcuts.
  QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑"));
  struct Item {
    QWebEnginePage::WebAction action;
    const char* text;
    QKeySequence::StandardKey key;
  };
  const Item items[] = {
      {QWebEnginePage::Undo, "撤销", QKeySequence::Undo},
      {QWebEnginePage::Redo, "重做", QKeySequence::Redo},
      {QWebEnginePage::Cut, "剪切", QKeySequence::Cut},
      {QWebEnginePage::Copy, "复制", QKeySequence::Copy},
      {QWebEnginePage::Paste, "粘贴", QKeySequence::Paste},
      {QWebEnginePage::SelectAll, "全选", QKeySequence::SelectAll},
  };
  for (const Item& item : items) {
    if (item.action == QWebEnginePage::Cut || item.action == QWebEnginePage::SelectAll) edit->addSeparator();
    QAction* action = edit->addAction(QString::fromUtf8(item.text));
    action->setShortcut(item.key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this,
            [this, web_action = item.action] { view_->page()->triggerAction(web_action); });
  }
  QMenu* window_menu = menuBar()->addMenu(QStringLiteral("窗口"));
  QAction* minimize = window_menu->addAction(QStringLiteral("最小化"));
  minimize->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
  connect(minimize, &QAction::triggered, this, &QWidget::showMinimized);
  QAction* close_action = window_menu->addAction(QStringLiteral("关闭窗口"));
  close_action->setShortcut(QKeySequence::Close);
  connect(close_action, &QAction::triggered, this, &QWidget::close);
}

void WebWindow::route_new_window(QWebEngineNewWindowRequest& request) {
  const std::string url = request.requestedUrl().toString(QUrl::FullyEncoded).toStdString();
  const std::string origin = std::string(kAppScheme) + "://localhost";
  const bridge::NewWindowRoute route = bridge::route_new_window(url, origin);
  // A request left pending stops the calling page's scripts, so it is always adopted, by a page that is
  // never shown and refuses every navigation. It is closed a moment later, not at once: a debugger attached
  // to the application (the end-to-end tests) pauses new pages until it has seen them, and a page closed
  // before that leaves the opener paused with it. The hand-offs run after the page's call has returned: the
  // desktop opener is waited for, and a page must not stall on it.
  auto* discard = new DiscardPage(shell_.profile(), this);
  request.openIn(discard);
  QTimer::singleShot(1000, discard, &QObject::deleteLater);
  QPointer<WebWindow> self(this);
  switch (route.kind) {
    case bridge::NewWindowRoute::Kind::WebAddress:
      QTimer::singleShot(0, this, [self, address = route.url] {
        if (!self) return;
        // Same checks and opener as open_external_url; a refused address simply opens nothing.
        (void)bridge::open_external_url(self->shell_.platform(), address);
      });
      break;
    case bridge::NewWindowRoute::Kind::ToolWindow:
      QTimer::singleShot(0, this, [self, tool_id = QString::fromStdString(route.tool_id)] {
        if (!self || !self->shell_.open_tool_window_from_page) return;
        self->shell_.open_tool_window_from_page(tool_id, self->shell_.context().config.product_name);
      });
      break;
    case bridge::NewWindowRoute::Kind::Refused:
      break;
  }
}

void WebWindow::closeEvent(QCloseEvent* event) {
  // The close-request hook: a tool window tells the main window; the main window's close closes every window,
  // so the application ends with it. Nothing here keeps a window open.
  if (shell_.open_window(label_) == this) {
    bridge::on_close_requested(shell_.window_system(), label_.toStdString());
    shell_.window_closing(this);
  }
  event->accept();
}

}  // namespace merx::shell
