#include "core/app_paths.hpp"

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

#include <cstdlib>

namespace merx::store {
namespace fs = std::filesystem;

namespace {

const char* env_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Only for a desktop that cannot name an absolute data folder.
Result<fs::path> fallback_app_data_dir() {
  const char* home = env_value("HOME");
  if (home == nullptr) return fail("无法读取 macOS HOME 目录");
  return fs::path(home) / ".local" / "share" / kProductName;
}

}  // namespace

Json AppStorageInfo::to_json() const {
  return Json{
      {"appDataDir", paths::to_text(app_data_dir)},
      {"workspaceDir", paths::to_text(workspace_dir)},
      {"usingCustomWorkspace", using_custom_workspace},
      {"databasePath", paths::to_text(database_path)},
      {"assetsDir", paths::to_text(assets_dir)},
      {"uploadsDir", paths::to_text(uploads_dir)},
      {"generatedDir", paths::to_text(generated_dir)},
      {"videosDir", paths::to_text(videos_dir)},
      {"exportsDir", paths::to_text(exports_dir)},
      {"avatarsDir", paths::to_text(avatars_dir)},
      {"tempDir", paths::to_text(temp_dir)},
      {"logsDir", paths::to_text(logs_dir)},
  };
}

std::optional<fs::path> platform_app_data_dir() {
  if (const char* xdg = env_value("XDG_DATA_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / kBundleIdentifier;
  }
  if (const char* home = env_value("HOME")) return fs::path(home) / ".local" / "share" / kBundleIdentifier;
  return std::nullopt;
}

Result<fs::path> resolved_app_data_dir() {
  const auto folder = platform_app_data_dir();
  // The working directory plays no part: a launcher starts the program in HOME, a terminal anywhere, and both
  // must reach the same database and web profile.
  if (!folder || !folder->is_absolute()) return fallback_app_data_dir();
  return *folder;
}

Status create_dir_all(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) return fail(errors::system_error_text(error));
  return {};
}

Result<WorkspaceDir> resolve_workspace_dir(const std::optional<std::string>& workspace_dir) {
  auto app_data = resolved_app_data_dir();
  if (!app_data) return fail(app_data.error());
  return resolve_workspace_dir(*app_data, workspace_dir);
}

Result<WorkspaceDir> resolve_workspace_dir(const fs::path& app_data_dir,
                                           const std::optional<std::string>& workspace_dir) {
  if (workspace_dir) {
    const std::string trimmed = text::trim(*workspace_dir);
    if (!trimmed.empty()) {
      const fs::path custom(trimmed);
      if (auto created = create_dir_all(custom); !created) return fail(created.error());
      return WorkspaceDir{custom, true};
    }
  }
  return WorkspaceDir{app_data_dir, false};
}

Result<AppStorageInfo> get_app_storage_info(const std::optional<std::string>& workspace_dir) {
  auto app_data = resolved_app_data_dir();
  if (!app_data) return fail(app_data.error());
  return get_app_storage_info(*app_data, workspace_dir);
}

Result<AppStorageInfo> get_app_storage_info(const fs::path& app_data_dir,
                                            const std::optional<std::string>& workspace_dir) {
  auto workspace = resolve_workspace_dir(app_data_dir, workspace_dir);
  if (!workspace) return fail(workspace.error());

  AppStorageInfo info;
  info.app_data_dir = app_data_dir;
  info.database_path = app_data_dir / kDatabaseFileName;
  info.workspace_dir = workspace->path;
  info.using_custom_workspace = workspace->using_custom;
  info.assets_dir = info.workspace_dir / "assets";
  info.uploads_dir = info.assets_dir / "uploads";
  info.generated_dir = info.assets_dir / "generated";
  info.videos_dir = info.assets_dir / "videos";
  info.exports_dir = info.assets_dir / "exports";
  info.avatars_dir = info.assets_dir / "avatars";
  info.temp_dir = info.workspace_dir / "temp";
  info.logs_dir = info.workspace_dir / "logs";

  for (const fs::path* dir : {&info.app_data_dir, &info.assets_dir, &info.uploads_dir, &info.generated_dir,
                              &info.videos_dir, &info.exports_dir, &info.avatars_dir, &info.temp_dir, &info.logs_dir}) {
    if (auto created = create_dir_all(*dir); !created) return fail(created.error());
  }
  return info;
}

Result<fs::path> database_path(const fs::path& app_data_dir) {
  if (auto created = create_dir_all(app_data_dir); !created) return fail(created.error());
  return app_data_dir / kDatabaseFileName;
}

}  // namespace merx::store
