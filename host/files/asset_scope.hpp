#pragma once

#include "core/result.hpp"

#include <filesystem>
#include <string>
#include <string_view>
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

// The canonical file an asset request names, when it is a regular file inside the scope. The decoded path is
// canonicalised first (so "..", symbolic links and encoded separators cannot leave the scope), and the
// canonical path is the one to read.
Result<std::filesystem::path> resolve_asset_request(const AssetScope& scope, std::string_view encoded_path);

}  // namespace merx::files
