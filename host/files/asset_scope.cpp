#include "files/asset_scope.hpp"

#include "core/app_paths.hpp"
#include "core/paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace merx::files {
namespace fs = std::filesystem;

namespace {

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

void add_root(AssetScope& scope, const fs::path& root) {
  std::error_code error;
  const fs::path canonical = fs::canonical(root, error);
  if (!error) scope.roots.push_back(canonical);
}

}  // namespace

AssetScope default_asset_scope() {
  AssetScope scope;
  if (auto app_data = store::platform_app_data_dir()) {
    add_root(scope, *app_data);  // $APPDATA; on Linux $APPLOCALDATA is the same folder
  }
  if (auto resolved = store::resolved_app_data_dir(); resolved.ok()) add_root(scope, *resolved);
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') add_root(scope, home);
  return scope;
}

std::string percent_decode(std::string_view encoded) {
  std::string out;
  out.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size()) {
      const int high = hex_value(encoded[i + 1]);
      const int low = hex_value(encoded[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += encoded[i];
  }
  return out;
}

AssetFile::~AssetFile() {
  if (fd_ >= 0) close(fd_);
}

AssetFile::AssetFile(AssetFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), real_path_(std::move(other.real_path_)) {}

AssetFile& AssetFile::operator=(AssetFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    real_path_ = std::move(other.real_path_);
  }
  return *this;
}

int AssetFile::release() { return std::exchange(fd_, -1); }

Result<AssetFile> open_asset_request(const AssetScope& scope, std::string_view encoded_path) {
  const std::string decoded = percent_decode(encoded_path);
  if (decoded.empty() || paths::has_nul(decoded)) return fail("asset path is invalid");
  const fs::path requested(decoded);
  if (!requested.is_absolute()) return fail("asset path must be absolute");
  // Non-blocking, so naming a FIFO cannot hold the request up; it is refused below as not a regular file.
  AssetFile file(open(decoded.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), {});
  if (file.fd() < 0) return fail("asset not found");
  std::error_code error;
  fs::path real = fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(file.fd()), error);
  // Without the descriptor's path nothing can be confirmed, so nothing is served.
  if (error || !real.is_absolute()) return fail("asset not found");
  bool inside = false;
  for (const auto& root : scope.roots) inside = inside || paths::path_relation_matches(real, root);
  if (!inside) return fail("asset path is outside the allowed scope");
  struct stat info {};
  if (fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return fail("asset is not a file");
  return AssetFile(file.release(), std::move(real));
}

Result<fs::path> resolve_asset_request(const AssetScope& scope, std::string_view encoded_path) {
  auto file = open_asset_request(scope, encoded_path);
  if (!file) return fail(file.error());
  return file->real_path();
}

}  // namespace merx::files
