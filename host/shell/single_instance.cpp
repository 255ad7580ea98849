#include "shell/single_instance.hpp"

#include "shell/app_context.hpp"
#include "shell/web_window.hpp"
#include "store/app_paths.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWindow>

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>

namespace merx::shell {
namespace {

// Long enough for a running instance that is itself still starting on a slow machine.
constexpr std::chrono::milliseconds kHandOverTimeout{15000};
constexpr int kRequestTimeoutMs = 3000;

bool bring_main_window_forward() {
  const QString main_label = AppConfig{}.main_label;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<WebWindow*>(widget);
    if (window == nullptr || window->label() != main_label) continue;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // Qt stamps its request with the time of the last event it saw, which the X server ignores once the focus
    // has moved on since; the user has just asked for this window, so it takes the focus now.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && window->windowHandle() != nullptr && window->windowHandle()->isExposed()) {
      xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->winId()),
                          XCB_CURRENT_TIME);
      xcb_flush(x11->connection());
    }
    return true;
  }
  return false;
}

}  // namespace

InstanceDecision claim_single_instance() {
  auto runtime_dir = platform::user_runtime_dir();
  if (!runtime_dir) {
    std::fprintf(stderr, "merx-toolbox: cannot check for a running instance: %s\n", runtime_dir.error().c_str());
    return {std::nullopt, 1};
  }
  // Keyed by the data folder: the database and the web profile are what one process must own alone.
  std::optional<std::filesystem::path> app_data;
  if (auto resolved = store::resolved_app_data_dir(); resolved.ok()) app_data = *resolved;
  const auto socket_path = platform::instance_socket_path(*runtime_dir, app_data);

  auto claim = platform::InstanceClaim::acquire(socket_path);
  if (!claim) {
    std::fprintf(stderr, "merx-toolbox: cannot check for a running instance: %s\n", claim.error().c_str());
    return {std::nullopt, 1};
  }
  if (claim->primary()) return {std::move(claim).value(), 0};

  if (auto handed = platform::request_activation(socket_path, kHandOverTimeout); !handed) {
    std::fprintf(stderr, "merx-toolbox: already running, but %s; not starting a second instance\n",
                 handed.error().c_str());
    return {std::nullopt, 1};
  }
  std::fprintf(stderr, "merx-toolbox: already running; brought its window to the front\n");
  return {std::nullopt, 0};
}

InstanceServer::InstanceServer(const std::filesystem::path& socket_path, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(socket_path.string()))) {
    // The lock still keeps a second instance away; it just cannot hand over to this one.
    std::fprintf(stderr, "merx-toolbox: cannot listen for later starts on %s: %s\n", socket_path.c_str(),
                 server_->errorString().toLocal8Bit().constData());
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) serve(socket);
  });
}

void InstanceServer::serve(QLocalSocket* socket) {
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  // Only this user's own starts may move the window; the runtime folder is private, this checks anyway.
  const auto peer = platform::peer_user_id(static_cast<int>(socket->socketDescriptor()));
  if (!peer || *peer != static_cast<unsigned>(::geteuid())) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  QTimer::singleShot(kRequestTimeoutMs, socket, [socket] { socket->abort(); });
  connect(socket, &QLocalSocket::readyRead, socket, [socket] {
    if (!socket->canReadLine()) {
      if (socket->bytesAvailable() > 64) socket->abort();
      return;
    }
    const QByteArray request = socket->readLine(64);
    if (request.toStdString() == platform::kActivateRequest && bring_main_window_forward()) {
      socket->write(platform::kActivateReply.data(), static_cast<qint64>(platform::kActivateReply.size()));
      socket->flush();
    }
    socket->disconnectFromServer();
  });
}

}  // namespace merx::shell
