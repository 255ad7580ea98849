/*
 * Runs one HTTP call through libcurl's easy interface and sorts the outcome into an answer or a
 * failure kind. open prepares a handle whose callbacks write into a heap-allocated State. perform
 * then blocks while libcurl feeds header lines to ResponseHeaders and body pieces to the sink or
 * the body string; status and headers can be read from that same state afterwards. Request
 * settings go on the handle between open and perform, and a sink has to be set before perform to
 * see the whole body.
 */
#include "net/http_client.hpp"

#include "core/text.hpp"

#include <mutex>

namespace merx::net {
namespace {

// CR and LF are cut only at the end, where a raw header line carries them: " text/html\r\n"
// becomes "text/html". The result is a view into the caller's bytes and may be empty.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

void global_init() {
  // libcurl's global setup has to precede other use of the library; call_once makes concurrent
  // first calls to open wait until it has run.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// Only the receive and HTTP/2 codes depend on answered; a timeout stays Timeout even when it
// strikes halfway through a body.
TransportFailure transport_failure_kind(int curl_code, bool answered) {
  switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_OPERATION_TIMEDOUT:
      return TransportFailure::Timeout;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
      return TransportFailure::Connect;
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_READ_ERROR:
    // libcurl also reports this when on_body returns a short count, so a sink that stops the call
    // ends up as BodyRead.
    case CURLE_WRITE_ERROR:
      return TransportFailure::BodyRead;
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      // Reading the answer failed; without a status line there was no answer body to read yet.
      return answered ? TransportFailure::BodyRead : TransportFailure::Other;
    default:
      // CURLE_GOT_NOTHING among them: the connection ended before any answer.
      return TransportFailure::Other;
  }
}

bool usable_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // CR, LF, NUL and DEL are refused, and so is UTF-8 text, whose bytes lie above 0x7E; an empty
    // value passes.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

void ResponseHeaders::add_line(std::string_view line) {
  if (text::starts_with(line, "HTTP/")) {
    // A new answer begins (after a redirect or an interim answer); only the last one is reported.
    fields_.clear();
    answered_ = true;
  } else if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
    // A continuation with no field before it is dropped. Otherwise a value "a" followed by the
    // line "  b\r\n" becomes "a b".
    if (!fields_.empty()) fields_.back().second.append(" ").append(trim_blanks(line));
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    // The blank line that closes a header block has no colon and does not get here. Splitting at
    // the first colon leaves later ones in the value.
    fields_.emplace_back(text::ascii_lower(line.substr(0, colon)), std::string(trim_blanks(line.substr(colon + 1))));
  }
}

std::optional<std::string> ResponseHeaders::last(std::string_view name) const {
  for (auto it = fields_.rbegin(); it != fields_.rend(); ++it) {
    if (it->first != name) continue;
    // The newest field decides: an unusable value gives nothing instead of falling back to an
    // earlier field of the same name.
    if (!usable_header_value(it->second)) return std::nullopt;
    return it->second;
  }
  return std::nullopt;
}

// libcurl keeps raw pointers to this object and its error buffer, so it sits on the heap and keeps
// its address when the HttpClient is moved.
struct HttpClient::State {
  struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::string url;
  char error_buffer[CURL_ERROR_SIZE] = {};
  ResponseHeaders headers;
  std::string body;
  BodySink sink;

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<State*>(user);
    const std::string_view piece(data, size * count);
    if (!state.sink) {
      state.body.append(piece);
      return piece.size();
    }
    // Returning 0 for a non-empty piece tells libcurl that the data was not taken, which ends the
    // transfer with CURLE_WRITE_ERROR.
    return state.sink(piece) ? piece.size() : 0;
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    static_cast<State*>(user)->headers.add_line(std::string_view(data, size * count));
    return size * count;
  }
};

HttpClient::HttpClient(std::unique_ptr<State> state) : state_(std::move(state)) {}
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;
HttpClient::~HttpClient() = default;

Result<HttpClient> HttpClient::open(const std::string& url, std::chrono::milliseconds timeout) {
  global_init();
  auto state = std::make_unique<State>();
  state->easy.reset(curl_easy_init());
  if (!state->easy) return fail(kClientCreationFailed);
  state->url = url;
  CURL* handle = state->easy.get();
  // Keeps libcurl from using signals for its timeouts, which would be unsafe in a process with
  // several threads.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, state->error_buffer);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  // The limit covers the whole transfer, redirects included; libcurl reads 0 as no limit.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Only the web: neither the URL nor a redirect may make the host read file:// or other schemes.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
  // An Authorization header stays with the host it was meant for (libcurl drops it when a redirect leaves
  // the original host, port or scheme).
  curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &State::on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, state.get());
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &State::on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, state.get());
  return HttpClient(std::move(state));
}

// The handle is only lent: State's deleter cleans it up, so callers must not do so or use it after
// the client is gone.
CURL* HttpClient::handle() const { return state_->easy.get(); }

void HttpClient::set_body_sink(BodySink sink) { state_->sink = std::move(sink); }

std::optional<TransportError> HttpClient::perform() {
  CURL* handle = state_->easy.get();
  const CURLcode code = curl_easy_perform(handle);
  // Unless the caller set CURLOPT_FAILONERROR, an answer such as 404 is CURLE_OK too; status tells
  // them apart.
  if (code == CURLE_OK) return std::nullopt;
  const char* effective_url = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective_url);
  return TransportError{transport_failure_kind(code, state_->headers.answered()), curl_easy_strerror(code),
                        effective_url != nullptr ? std::string(effective_url) : state_->url,
                        text::lossy_utf8(state_->error_buffer)};
}

long HttpClient::status() const {
  long status = 0;
  curl_easy_getinfo(state_->easy.get(), CURLINFO_RESPONSE_CODE, &status);
  return status;
}

const ResponseHeaders& HttpClient::headers() const { return state_->headers; }

std::string& HttpClient::body() { return state_->body; }

}  // namespace merx::net
