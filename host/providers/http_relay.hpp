#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"
#include "providers/key_store.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace merx::providers {

// Whole-request limits, from the start of connecting until the last byte of the answer.
inline constexpr std::chrono::milliseconds kRequestTimeout{90'000};
inline constexpr std::chrono::milliseconds kUploadTimeout{120'000};

inline constexpr const char* kKeyMissing = "provider_key_missing: 请先保存 Provider API Key。";
inline constexpr const char* kInvalidMethod = "无效请求方法：";
inline constexpr const char* kReadLocalImage = "读取本地图片";
// The intake limit of the image tools, which the host holds to as well when it reads a picture itself.
inline constexpr std::size_t kMaxLocalImageBytes = 20 * 1024 * 1024;
inline constexpr const char* kImageTooLarge = "参考图上传最大支持 20MB，请压缩或更换图片。";
inline constexpr const char* kNulInImagePath = "路径中不能含有 NUL 字符";

// One answer of a provider, whatever its status.
struct ProviderHttpResponse {
  std::uint16_t status = 0;
  std::string body;               // UTF-8, invalid sequences replaced
  Json headers = Json::object();  // lower-cased names; values outside visible ASCII left out; later wins

  Json to_json() const;
};

struct ProviderRequest {
  std::string key_ref;
  std::string url;
  std::string method;
  Json body;  // null: no body
};

struct ProviderUpload {
  std::string key_ref;
  std::string url;
  std::string file_name;
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};

Result<ProviderHttpResponse> provider_request(const KeyStore& keys, const ProviderRequest& request,
                                              std::chrono::milliseconds timeout = kRequestTimeout);
Result<ProviderHttpResponse> provider_upload_image(const KeyStore& keys, const ProviderUpload& upload,
                                                   std::chrono::milliseconds timeout = kUploadTimeout);
// Reads the whole file at `path`: only a regular file (a FIFO, a device or a folder is refused without
// waiting on it) of at most `max_bytes`, checked on the opened descriptor and again while reading. Failures
// are file error messages for the action "读取本地图片" that say why.
Result<std::vector<std::uint8_t>> read_local_image(const std::string& path,
                                                   std::size_t max_bytes = kMaxLocalImageBytes);
// Reads the file at `file_path` with read_local_image first, then uploads it as `provider_upload_image` does.
Result<ProviderHttpResponse> provider_upload_image_from_path(const KeyStore& keys, ProviderUpload upload,
                                                             const std::string& file_path,
                                                             std::chrono::milliseconds timeout = kUploadTimeout);

using net::transport_failure_kind;
using net::TransportFailure;

// The error text of a failed call: code, ": ", description, then the client's detail and the URL when known.
// The connection keywords are looked for in the description of the failure's kind only: the detail and the
// URL name the host, and a host that happens to contain "ssl" or "dns" must not change the code.
std::string provider_transport_error(TransportFailure kind, const std::string& description, const std::string& url,
                                     const std::string& detail = {});
// The error text of a call the client could not complete.
std::string provider_transport_error(const net::TransportError& error);

// An HTTP method token (RFC 9110); the failure is the parser's text.
Status check_method_token(const std::string& method);
// A media type "type/subtype" with optional parameters.
Status check_media_type(const std::string& media_type);

}  // namespace merx::providers
