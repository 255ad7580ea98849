#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace merx::testing {

using HeaderLines = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived on the wire.
struct HttpRequest {
  std::string method;
  std::string target;
  HeaderLines headers;  // names as sent
  std::string body;

  // Value of the first header of this name (case-insensitive).
  std::optional<std::string> header(const std::string& name) const;
};

struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  HeaderLines headers;  // written byte for byte, so a test can send any value
  std::string body;
  std::chrono::milliseconds delay{0};  // wait before answering
  bool hold = false;                   // wait for release_held() before answering
  bool no_answer = false;              // close the connection without answering
};

// A small HTTP/1.1 server on 127.0.0.1 for relay tests: one request per connection, each connection on its
// own thread, the answer chosen by the handler. Stops and joins everything in its destructor.
class LoopbackHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  explicit LoopbackHttpServer(Handler handler);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" + path
  std::string url(const std::string& path = "/") const;

  std::vector<HttpRequest> requests() const;
  std::size_t connection_count() const { return connections_.load(); }
  // Waits until `count` answers are held at once; false when the deadline passes first.
  bool wait_for_held(std::size_t count, std::chrono::milliseconds deadline);
  std::size_t max_held() const;
  void release_held();

 private:
  void accept_loop();
  void serve(int client);
  bool wait_interruptibly(std::chrono::milliseconds delay, bool until_released);

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HttpRequest> requests_;
  std::size_t held_ = 0;
  std::size_t max_held_ = 0;
  bool released_ = false;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

// A port on 127.0.0.1 where nothing listens.
int closed_loopback_port();

}  // namespace merx::testing
