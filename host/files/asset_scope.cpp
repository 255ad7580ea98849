#include "files/asset_scope.hpp"

#include "core/paths.hpp"
#include "store/app_paths.hpp"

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

Result<fs::path> resolve_asset_request(const AssetScope& scope, std::string_view encoded_path) {
  const std::string decoded = percent_decode(encoded_path);
  if (decoded.empty() || decoded.find('\0') != std::string::npos) return fail("asset path is invalid");
  const fs::path requested(decoded);
  if (!requested.is_absolute()) return fail("asset path must be absolute");
  std::error_code error;
  const fs::path canonical = fs::canonical(requested, error);
  if (error) return fail("asset not found");
  for (const auto& root : scope.roots) {
    if (paths::path_relation_matches(canonical, root)) {
      if (!fs::is_regular_file(canonical, error)) return fail("asset is not a file");
      return canonical;
    }
  }
  return fail("asset path is outside the allowed scope");
}

}  // namespace merx::files
