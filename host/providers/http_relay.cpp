#include "providers/http_relay.hpp"

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

#include <curl/curl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace merx::providers {
namespace {

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

using net::kClientCreationFailed;
constexpr const char* kUnusableKeyHeader =
    "invalid Authorization header value: the API key contains control characters";

bool is_tchar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
      return true;
    default:
      return false;
  }
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_tchar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

bool contains_any(const std::string& text, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

// The headers the relay sends: the bearer token, plus the body's type when it sets one. The client's own
// "Accept" and "Expect" headers are removed.
Result<HeaderList> request_headers(const std::string& key, const char* content_type) {
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return fail(kUnusableKeyHeader);
  }
  curl_slist* list = nullptr;
  const std::string authorization = "Authorization: Bearer " + key;
  list = curl_slist_append(list, authorization.c_str());
  HeaderList headers(list);
  for (const char* line : {"Accept:", "Expect:"}) {
    if (list != nullptr) list = curl_slist_append(list, line);
  }
  if (list != nullptr && content_type != nullptr) list = curl_slist_append(list, content_type);
  if (list == nullptr) return fail(kClientCreationFailed);
  return headers;
}

// Runs the call and reads its answer: only header values the check lets through are passed on.
Result<ProviderHttpResponse> perform(net::HttpClient& client) {
  if (auto failure = client.perform()) return fail(provider_transport_error(*failure));
  ProviderHttpResponse response;
  response.status = static_cast<std::uint16_t>(client.status());
  for (const auto& [name, value] : client.headers().fields()) {
    if (net::usable_header_value(value)) response.headers[name] = value;
  }
  response.body = text::lossy_utf8(client.body());
  return response;
}

// Closes a descriptor when it goes out of scope.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
};

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "文件夹";
  if (S_ISFIFO(mode)) return "管道";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "设备";
  if (S_ISSOCK(mode)) return "套接字";
  return "特殊文件";
}

}  // namespace

Result<std::vector<std::uint8_t>> read_local_image(const std::string& path, std::size_t max_bytes) {
  const auto file_error = [](std::string_view detail) {
    return fail(errors::storage_error_message("file_invalid_path", kReadLocalImage, detail));
  };
  if (paths::has_nul(path)) return file_error(kNulInImagePath);
  // Non-blocking, so a FIFO or a device is opened without waiting for a writer; what was opened is then
  // examined through the descriptor itself, so it cannot be swapped for something else after the check.
  FileDescriptor file{open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return fail(errors::file_io_error_message(kReadLocalImage, last_error()));
  struct stat info {};
  if (fstat(file.fd, &info) != 0) return fail(errors::file_io_error_message(kReadLocalImage, last_error()));
  if (!S_ISREG(info.st_mode)) return file_error("只能读取普通文件，这是一个" + kind_of(info.st_mode));
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > max_bytes) return file_error(kImageTooLarge);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errors::file_io_error_message(kReadLocalImage, last_error()));
    if (n == 0) break;
    // The file may grow while it is read: the limit holds for what is read, not only for what fstat said.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) return file_error(kImageTooLarge);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

namespace {

Result<std::string> provider_key(const KeyStore& keys, const std::string& key_ref) {
  auto key = keys.read_provider_key(key_ref);
  if (!key) return fail(std::string(kKeyMissing) + key.error());
  return key;
}

}  // namespace

Json ProviderHttpResponse::to_json() const {
  Json json = Json::object();
  json["status"] = status;
  json["body"] = body;
  json["headers"] = headers;
  return json;
}

std::string provider_transport_error(TransportFailure kind, const std::string& description, const std::string& url,
                                     const std::string& detail) {
  const char* code = "provider_unknown_error";
  switch (kind) {
    case TransportFailure::Timeout:
      code = "provider_timeout";
      break;
    case TransportFailure::Connect: {
      const std::string lower = text::ascii_lower(description);
      if (contains_any(lower,
                       {"dns", "resolve", "no such host", "name or service not known", "nodename nor servname"})) {
        code = "provider_dns_failed";
      } else if (contains_any(lower, {"tls", "ssl", "certificate", "handshake"})) {
        code = "provider_tls_failed";
      } else {
        code = "provider_network_failed";
      }
      break;
    }
    case TransportFailure::BodyRead:
      code = "provider_response_read_failed";
      break;
    case TransportFailure::Other:
      break;
  }
  std::string message = std::string(code) + ": " + description;
  if (!detail.empty()) message.append(": ").append(detail);
  if (!url.empty()) message.append(" (url: ").append(url).append(")");
  return message;
}

std::string provider_transport_error(const net::TransportError& error) {
  return provider_transport_error(error.kind, error.description, error.url, error.detail);
}

Status check_method_token(const std::string& method) {
  if (method.empty()) return fail("HTTP method is empty");
  if (!is_token(method)) return fail("invalid HTTP method: only token characters are allowed");
  return {};
}

Status check_media_type(const std::string& media_type) {
  std::string_view rest(media_type);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return fail("invalid media type: missing \"/\"");
  const auto params = rest.find(';');
  if (params != std::string_view::npos && params < slash) return fail("invalid media type: missing \"/\"");
  const std::string_view type = rest.substr(0, slash);
  const std::string_view subtype =
      rest.substr(slash + 1, params == std::string_view::npos ? rest.npos : params - slash - 1);
  if (!is_token(type) || !is_token(trim_blanks(subtype)) || trim_blanks(subtype).size() != subtype.size()) {
    return fail("invalid media type: type and subtype must be tokens");
  }
  if (params == std::string_view::npos) return {};
  rest.remove_prefix(params);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ";"
    rest = trim_blanks(rest);
    if (rest.empty()) break;
    const auto equals = rest.find('=');
    if (equals == std::string_view::npos || !is_token(rest.substr(0, equals))) {
      return fail("invalid media type: malformed parameter");
    }
    rest.remove_prefix(equals + 1);
    if (!rest.empty() && rest.front() == '"') {
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        const auto byte = static_cast<unsigned char>(rest[i]);
        if (rest[i] == '\\')
          ++i;
        else if ((byte < 0x20 && byte != '\t') || byte == 0x7F)
          return fail("invalid media type: malformed parameter");
      }
      if (i >= rest.size()) return fail("invalid media type: unterminated quoted parameter");
      rest.remove_prefix(i + 1);
    } else {
      const auto end = rest.find(';');
      if (!is_token(trim_blanks(rest.substr(0, end)))) return fail("invalid media type: malformed parameter");
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    rest = trim_blanks(rest);
    if (!rest.empty() && rest.front() != ';') return fail("invalid media type: malformed parameter");
  }
  return {};
}

Result<ProviderHttpResponse> provider_request(const KeyStore& keys, const ProviderRequest& request,
                                              std::chrono::milliseconds timeout) {
  auto key = provider_key(keys, request.key_ref);
  if (!key) return fail(key.error());
  if (auto method = check_method_token(request.method); !method) return fail(kInvalidMethod + method.error());

  auto client = net::HttpClient::open(request.url, timeout);
  if (!client) return fail(client.error());
  CURL* handle = client->handle();

  const bool has_body = !request.body.is_null();
  auto headers = request_headers(*key, has_body ? "Content-Type: application/json" : nullptr);
  if (!headers) return fail(provider_transport_error(TransportFailure::Other, headers.error(), request.url));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());

  // The method is sent exactly as given; the standard forms keep libcurl's own handling of them.
  const std::string body = has_body ? to_json_text(request.body) : std::string();
  if (has_body) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    if (request.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else if (request.method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  return perform(*client);
}

Result<ProviderHttpResponse> provider_upload_image(const KeyStore& keys, const ProviderUpload& upload,
                                                   std::chrono::milliseconds timeout) {
  auto key = provider_key(keys, upload.key_ref);
  if (!key) return fail(key.error());
  if (auto media_type = check_media_type(upload.content_type); !media_type) return fail(media_type.error());

  auto client = net::HttpClient::open(upload.url, timeout);
  if (!client) return fail(client.error());
  CURL* handle = client->handle();

  // The client sets the multipart type and boundary itself.
  auto headers = request_headers(*key, nullptr);
  if (!headers) return fail(provider_transport_error(TransportFailure::Other, headers.error(), upload.url));
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers->get());

  Mime form(curl_mime_init(handle));
  curl_mimepart* part = form ? curl_mime_addpart(form.get()) : nullptr;
  if (part == nullptr) return fail(kClientCreationFailed);
  curl_mime_name(part, "file");
  curl_mime_data(part, reinterpret_cast<const char*>(upload.bytes.data()), upload.bytes.size());
  curl_mime_filename(part, upload.file_name.c_str());
  curl_mime_type(part, upload.content_type.c_str());
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
  return perform(*client);
}

Result<ProviderHttpResponse> provider_upload_image_from_path(const KeyStore& keys, ProviderUpload upload,
                                                             const std::string& file_path,
                                                             std::chrono::milliseconds timeout) {
  auto bytes = read_local_image(file_path);
  if (!bytes) return fail(bytes.error());
  upload.bytes = std::move(bytes).value();
  return provider_upload_image(keys, upload, timeout);
}

}  // namespace merx::providers
