#pragma once

#include "core/result.hpp"

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace merx::net {

inline constexpr const char* kClientCreationFailed = "failed to create the HTTP client";

// The kinds of client failure that have their own code.
enum class TransportFailure { Timeout, Connect, BodyRead, Other };

// The kind of a libcurl failure code; `answered` when a status line had arrived before it.
TransportFailure transport_failure_kind(int curl_code, bool answered);

// Why a call ended without an answer.
struct TransportError {
  TransportFailure kind = TransportFailure::Other;
  std::string description;  // the client's text for the failure code
  std::string url;          // the address last asked (after redirects), else the one given
  std::string detail;       // the client's own detail, UTF-8
};

// Whether a response header's value may be passed on: visible ASCII, blanks and tabs only.
bool usable_header_value(std::string_view value);

// The header fields of the last answer of a call (a redirect or an interim answer starts over), fed line by
// line as they arrive. Names are lower-cased, values trimmed; folded continuation lines join their field.
class ResponseHeaders {
 public:
  void add_line(std::string_view line);
  // A status line arrived.
  bool answered() const { return answered_; }
  // Every field in arrival order, usable or not.
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  // The value of the last field named `name` (lower case), or nothing when there is none or its value is not
  // usable.
  std::optional<std::string> last(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
  bool answered_ = false;
};

// One HTTP call over libcurl: only http and https (redirects included, at most 10), the whole call from
// connecting to the last byte within `timeout`, credentials never carried to another host by a redirect. The
// caller sets the method, headers and body on handle() before perform(). The client's debug output is never
// switched on.
class HttpClient {
 public:
  // Takes each piece of the body as it arrives; false stops the call (perform then reports a write error).
  using BodySink = std::function<bool(std::string_view)>;

  // The failure is kClientCreationFailed.
  static Result<HttpClient> open(const std::string& url, std::chrono::milliseconds timeout);

  HttpClient(HttpClient&&) noexcept;
  HttpClient& operator=(HttpClient&&) noexcept;
  ~HttpClient();

  CURL* handle() const;
  // Without a sink the body is collected in body().
  void set_body_sink(BodySink sink);
  // Runs the call: nothing when an answer came (any status), else why not.
  std::optional<TransportError> perform();
  // The status of the answer so far (0 before its status line); may be asked from the body sink.
  long status() const;
  const ResponseHeaders& headers() const;
  std::string& body();

 private:
  struct State;
  explicit HttpClient(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace merx::net
