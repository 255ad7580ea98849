#include "support/loopback_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cerrno>
#include <stdexcept>

namespace merx::testing {
namespace {

int bound_loopback_socket(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    throw std::runtime_error("bind failed");
  }
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

bool send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  const auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<std::string> HttpRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return std::nullopt;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = bound_loopback_socket(port_);
  if (listen(listener_, 64) != 0) {
    close(listener_);
    throw std::runtime_error("listen failed");
  }
  acceptor_ = std::thread([this] { accept_loop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    released_ = true;
  }
  changed_.notify_all();
  acceptor_.join();
  for (auto& worker : workers_) worker.join();
  close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpRequest> LoopbackHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool LoopbackHttpServer::wait_for_held(std::size_t count, std::chrono::milliseconds deadline) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, deadline, [&] { return held_ >= count; });
}

std::size_t LoopbackHttpServer::max_held() const {
  std::lock_guard lock(mutex_);
  return max_held_;
}

void LoopbackHttpServer::release_held() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

bool LoopbackHttpServer::wait_interruptibly(std::chrono::milliseconds delay, bool until_released) {
  std::unique_lock lock(mutex_);
  if (until_released) {
    ++held_;
    max_held_ = std::max(max_held_, held_);
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ || stopping_.load(); });
    --held_;
  }
  if (delay.count() > 0) changed_.wait_for(lock, delay, [&] { return stopping_.load(); });
  return !stopping_;
}

void LoopbackHttpServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    ++connections_;
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] {
      serve(client);
      close(client);
    });
  }
}

void LoopbackHttpServer::serve(int client) {
  std::string data;
  char buffer[16 * 1024];
  auto read_more = [&]() {
    while (!stopping_) {
      pollfd readable{client, POLLIN, 0};
      const int ready = poll(&readable, 1, 50);
      if (ready == 0) continue;
      if (ready < 0) return false;
      const ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    return false;
  };
  std::size_t head_end;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (!read_more()) return;
  }
  HttpRequest request;
  std::size_t line_start = 0;
  std::size_t line_end = data.find("\r\n");
  const std::string request_line = data.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  request.method = request_line.substr(0, first_space);
  request.target = request_line.substr(first_space + 1, second_space - first_space - 1);
  std::size_t content_length = 0;
  for (line_start = line_end + 2; line_start < head_end; line_start = line_end + 2) {
    line_end = data.find("\r\n", line_start);
    const std::string line = data.substr(line_start, line_end - line_start);
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
    if (strcasecmp(request.headers.back().first.c_str(), "Content-Length") == 0) {
      content_length = std::stoul(request.headers.back().second);
    }
  }
  const std::size_t body_start = head_end + 4;
  while (data.size() < body_start + content_length) {
    if (!read_more()) return;
  }
  request.body = data.substr(body_start, content_length);
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }

  const HttpReply reply = handler_(request);
  if (!wait_interruptibly(reply.delay, reply.hold) || reply.no_answer) return;
  std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  bool has_length = false;
  for (const auto& [name, value] : reply.headers) {
    answer += name + ": " + value + "\r\n";
    if (strcasecmp(name.c_str(), "Content-Length") == 0) has_length = true;
  }
  if (!has_length) answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  answer += "Connection: close\r\n\r\n" + reply.body;
  send_all(client, answer);
}

int closed_loopback_port() {
  int port = 0;
  const int fd = bound_loopback_socket(port);
  close(fd);  // bound but never listening, then released: connecting is refused
  return port;
}

}  // namespace merx::testing
