#include "shell/instance_handover.hpp"

#include "core/app_paths.hpp"
#include "shell/app_context.hpp"
#include "shell/web_window.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWindow>

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace merx::shell {
namespace {

// Long enough for a running instance that is itself still starting on a slow machine.
constexpr std::chrono::milliseconds kHandOverTimeout{15000};
constexpr int kRequestTimeoutMs = 3000;
constexpr qint64 kMaxRequest = 256;

// Ends the launcher's busy feedback for a start that was handed over: the X startup-notification "remove"
// message, in 20-byte pieces to the root window, as the launcher's own client would.
void end_startup_feedback(QWidget* window, const std::string& startup_id) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || startup_id.empty()) return;
  xcb_connection_t* connection = x11->connection();
  const auto atom = [connection](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  };
  const xcb_atom_t begin = atom("_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = atom("_NET_STARTUP_INFO");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE || screen == nullptr) return;

  const std::string message = "remove: ID=" + startup_id;
  const std::size_t length = message.size() + 1;  // the terminating NUL is part of the message
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 8;
  event.window = static_cast<xcb_window_t>(window->winId());
  for (std::size_t sent = 0; sent < length; sent += 20) {
    event.type = sent == 0 ? begin : more;
    std::memset(event.data.data8, 0, sizeof event.data.data8);
    std::memcpy(event.data.data8, message.c_str() + sent, std::min<std::size_t>(20, length - sent));
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
  }
  xcb_flush(connection);
}

QWidget* bring_main_window_forward() {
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
    return window;
  }
  return nullptr;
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

  // The launcher's startup id goes to the running instance, which ends the launch feedback this start began.
  std::optional<std::string> startup_id;
  if (const char* id = std::getenv("DESKTOP_STARTUP_ID"); id != nullptr && id[0] != '\0') startup_id = id;
  if (auto handed = platform::request_activation(socket_path, kHandOverTimeout, startup_id); !handed) {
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
      if (socket->bytesAvailable() > kMaxRequest) socket->abort();
      return;
    }
    const auto startup_id = platform::parse_activation_request(socket->readLine(kMaxRequest).toStdString());
    QWidget* window = startup_id ? bring_main_window_forward() : nullptr;
    if (window != nullptr) {
      end_startup_feedback(window, *startup_id);
      socket->write(platform::kActivateReply.data(), static_cast<qint64>(platform::kActivateReply.size()));
      socket->flush();
    }
    socket->disconnectFromServer();
  });
}

}  // namespace merx::shell
