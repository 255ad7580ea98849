#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace merx::files {

// Folders whose files the page may display through the asset scheme.
struct AssetScope {
  std::vector<std::filesystem::path> roots;  // canonical paths
};

// $APPDATA, $APPLOCALDATA and $HOME, canonicalised (roots that do not exist are left out).
AssetScope default_asset_scope();

// Decodes the percent-encoded path of an asset address once.
std::string percent_decode(std::string_view encoded);

// An opened asset: the descriptor to read from (owned; closed with the object) and its real path.
class AssetFile {
 public:
  AssetFile(int fd, std::filesystem::path real_path) : fd_(fd), real_path_(std::move(real_path)) {}
  ~AssetFile();
  AssetFile(AssetFile&& other) noexcept;
  AssetFile& operator=(AssetFile&& other) noexcept;
  AssetFile(const AssetFile&) = delete;
  AssetFile& operator=(const AssetFile&) = delete;

  int fd() const { return fd_; }
  const std::filesystem::path& real_path() const { return real_path_; }
  // Hands the descriptor over to the caller, who then closes it.
  int release();

 private:
  int fd_ = -1;
  std::filesystem::path real_path_;
};

// Opens the file an asset request names, when it is a regular file inside the scope. The check is made on
// what was opened, not on a path looked at beforehand: the file is opened first (links followed, as the
// scope allows links that stay inside it), then the descriptor's own real path must lie inside a root and
// the descriptor must be a regular file. A folder swapped for a link between a check and an open cannot
// make it serve anything outside. Serve the bytes from this descriptor only.
Result<AssetFile> open_asset_request(const AssetScope& scope, std::string_view encoded_path);

// The real path of the file an asset request names (open_asset_request, with the file closed again).
Result<std::filesystem::path> resolve_asset_request(const AssetScope& scope, std::string_view encoded_path);

}  // namespace merx::files
