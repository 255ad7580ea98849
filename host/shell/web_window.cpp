#include "shell/web_window.hpp"

#include "bridge/tool_windows.hpp"
#include "shell/host_bridge.hpp"
#include "shell/shell.hpp"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace merx::shell {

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
