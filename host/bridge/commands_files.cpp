// Workspace files: queries, confined deletion, asset writing, exports through the save dialog, and the
// workspace folder's choice and migration.
#include "bridge/command_contract.gen.hpp"
#include "core/app_paths.hpp"
#include "core/paths.hpp"
#include "files/asset_writer.hpp"
#include "files/file_names.hpp"
#include "files/file_queries.hpp"
#include "files/workspace.hpp"
#include "platform/platform.hpp"
#include "store/runtime_db.hpp"

#include <filesystem>

namespace merx::commands {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDesktopUnavailable = "桌面系统集成不可用";

// The folder a dialog opens in: the given folder of the workspace when it exists, else the workspace.
fs::path dialog_start(store::Store& store, const std::optional<std::string>& workspace_dir,
                      fs::path store::AppStorageInfo::*folder) {
  if (workspace_dir && files::nul_path_error(*workspace_dir)) return {};
  auto info = store.storage_info(workspace_dir);
  if (!info) return {};
  std::error_code error;
  if (fs::is_directory((*info).*folder, error)) return (*info).*folder;
  return info->workspace_dir;
}

}  // namespace

CommandResult file_exists(CommandContext&, const Args& args) { return Json(files::file_exists(args.string("path"))); }

CommandResult find_files_by_names(CommandContext&, const Args& args) {
  return files::find_files_by_names(args.string("rootDir"), args.strings("fileNames"),
                                    args.optional_integer("maxDepth"));
}

CommandResult delete_local_file(CommandContext&, const Args& args) {
  auto deleted = files::delete_local_file(args.string("path"), args.optional_string("workspaceDir"));
  if (!deleted) return fail(deleted.error());
  return Json(*deleted);
}

CommandResult save_binary_asset(CommandContext&, const Args& args) {
  auto saved =
      files::save_binary_asset(args.string("defaultFilename"), args.string("subdir"), args.string("contentType"),
                               args.bytes("bytes"), args.optional_string("workspaceDir"));
  if (!saved) return fail(saved.error());
  return saved->to_json();
}

CommandResult download_remote_asset(CommandContext&, const Args& args) {
  auto saved = files::download_remote_asset(args.string("url"), args.string("defaultFilename"), args.string("subdir"),
                                            args.optional_string("workspaceDir"));
  if (!saved) return fail(saved.error());
  return saved->to_json();
}

CommandResult save_data_url_dialog(CommandContext& context, const Args& args) {
  if (context.platform == nullptr) return fail(kDesktopUnavailable);
  platform::SaveDialogRequest request;
  request.default_name = files::sanitize_filename(args.string("defaultFilename"));
  request.filter_description = args.string("description");
  request.extension = files::normalized_extension(args.string("extension"));
  request.start_dir =
      dialog_start(context.runtime_store(), args.optional_string("workspaceDir"), &store::AppStorageInfo::exports_dir);
  const auto chosen = context.platform->pick_save_path(request);
  if (!chosen) return Json(nullptr);
  auto bytes = files::data_url_bytes(args.string("dataUrl"));
  if (!bytes) return fail(bytes.error());
  auto written = files::write_export_file(*chosen, args.string("extension"), *bytes);
  if (!written) return fail(written.error());
  return Json(paths::to_text(*written));
}

CommandResult select_workspace_dir(CommandContext& context, const Args& args) {
  if (context.platform == nullptr) return Json(nullptr);
  const fs::path start = dialog_start(context.runtime_store(), args.optional_string("workspaceDir"),
                                      &store::AppStorageInfo::workspace_dir);
  const auto chosen = context.platform->pick_folder_from(files::kSelectWorkspaceTitle, start);
  if (!chosen) return Json(nullptr);
  auto info = context.runtime_store().storage_info(paths::to_text(*chosen));
  if (!info) return fail(info.error());
  return info->to_json();
}

CommandResult migrate_workspace_files(CommandContext&, const Args& args) {
  auto migrated = files::migrate_workspace_files(args.string("sourceWorkspaceDir"), args.string("targetWorkspaceDir"));
  if (!migrated) return fail(migrated.error());
  return migrated->to_json();
}

}  // namespace merx::commands
