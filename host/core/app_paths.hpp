#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace merx::store {

inline constexpr const char* kBundleIdentifier = "com.merx.ecommerce-toolbox";
inline constexpr const char* kProductName = "MERX 电商工具箱";
inline constexpr const char* kDatabaseFileName = "merx-toolbox.sqlite";

struct WorkspaceDir {
  std::filesystem::path path;
  bool using_custom = false;
};

struct AppStorageInfo {
  std::filesystem::path app_data_dir;
  std::filesystem::path workspace_dir;
  bool using_custom_workspace = false;
  std::filesystem::path database_path;
  std::filesystem::path assets_dir;
  std::filesystem::path uploads_dir;
  std::filesystem::path generated_dir;
  std::filesystem::path videos_dir;
  std::filesystem::path exports_dir;
  std::filesystem::path avatars_dir;
  std::filesystem::path temp_dir;
  std::filesystem::path logs_dir;

  Json to_json() const;
};

// The desktop's per-application data folder: $XDG_DATA_HOME (when absolute) or $HOME/.local/share, plus the
// bundle identifier. Nothing when neither can be determined.
std::optional<std::filesystem::path> platform_app_data_dir();

// The platform folder above whenever it is absolute, whatever the working directory; otherwise
// HOME/.local/share/<product name>.
Result<std::filesystem::path> resolved_app_data_dir();
// The chosen workspace (created when missing), else the data folder. Without `app_data_dir`, the data folder is
// resolved_app_data_dir(); the runtime store passes its own.
Result<WorkspaceDir> resolve_workspace_dir(const std::optional<std::string>& workspace_dir);
Result<WorkspaceDir> resolve_workspace_dir(const std::filesystem::path& app_data_dir,
                                           const std::optional<std::string>& workspace_dir);
// Derives the layout and creates every folder of it.
Result<AppStorageInfo> get_app_storage_info(const std::optional<std::string>& workspace_dir);
Result<AppStorageInfo> get_app_storage_info(const std::filesystem::path& app_data_dir,
                                            const std::optional<std::string>& workspace_dir);
// The database file in the data folder, the folder created when missing.
Result<std::filesystem::path> database_path(const std::filesystem::path& app_data_dir);

// Creates a folder with its missing parents; the system text on failure.
Status create_dir_all(const std::filesystem::path& dir);

}  // namespace merx::store
