// Storage layout, usage, cleanup and the runtime diagnostics.
#include "bridge/command_contract.gen.hpp"
#include "bridge/runtime_diagnostics.hpp"
#include "files/asset_writer.hpp"
#include "platform/platform.hpp"
#include "providers/key_store.hpp"
#include "providers/secret_service.hpp"
#include "store/runtime_db.hpp"
#include "store/storage_maintenance.hpp"

namespace merx::commands {

namespace {

// A workspace argument with a NUL byte would name a different folder once handed to the system.
std::optional<std::string> refused_workspace(const std::optional<std::string>& workspace_dir) {
  // A missing workspace is not a refusal: nullopt means the caller may go on, and a value is the
  // error text to answer with.
  if (!workspace_dir) return std::nullopt;
  return files::nul_path_error(*workspace_dir);
}

}  // namespace

// The store's own result is dropped on success; the page only gets true, or the error.
CommandResult init_app_storage(CommandContext& context, const Args&) {
  if (auto initialized = context.runtime_store().initialize(); !initialized) return fail(initialized.error());
  return Json(true);
}

CommandResult get_app_storage_info(CommandContext& context, const Args& args) {
  const auto workspace_dir = args.optional_string("workspaceDir");
  // The check stands before the store call, so a refused path never reaches the file system
  // through storage_info.
  if (auto refused = refused_workspace(workspace_dir)) return fail(*refused);
  auto info = context.runtime_store().storage_info(workspace_dir);
  if (!info) return fail(info.error());
  return info->to_json();
}

CommandResult get_storage_usage(CommandContext& context, const Args& args) {
  const auto workspace_dir = args.optional_string("workspaceDir");
  if (auto refused = refused_workspace(workspace_dir)) return fail(*refused);
  auto usage = store::get_storage_usage(context.runtime_store(), workspace_dir);
  if (!usage) return fail(usage.error());
  return usage->to_json();
}

// The workspace travels inside the options here, so they have to be parsed before the folder can
// be checked. Both checks come before the cleanup starts, so a refused call has removed nothing.
CommandResult run_storage_cleanup(CommandContext& context, const Args& args) {
  auto options = store::StorageCleanupOptions::from_json(args.value("options"));
  if (!options) throw bridge::ArgumentError("options", options.error());
  if (auto refused = refused_workspace(options->workspace_dir)) return fail(*refused);
  auto result = store::run_storage_cleanup(context.runtime_store(), *options);
  if (!result) return fail(result.error());
  return result->to_json();
}

// Gathers what the store layer cannot reach by itself (window, version, credentials) into an
// environment and hands it over with the store.
CommandResult get_runtime_diagnostics(CommandContext& context, const Args& args) {
  const auto workspace_dir = args.optional_string("workspaceDir");
  if (auto refused = refused_workspace(workspace_dir)) return fail(*refused);
  store::DiagnosticsEnvironment environment;
  environment.app_version = MERX_APP_VERSION;
  // Without a platform main_window stays unset, and the report then shows null for the scale
  // factor and the window size.
  if (context.platform != nullptr) environment.main_window = context.platform->window_metrics("main");
  environment.keys = &providers::system_key_store();
  // Passed as a callable, so the connection is only tried when the report reaches its credential
  // step, after the folder and database probes.
  environment.keyring_connect = [] { return providers::secret_service::connect(); };
  return store::get_runtime_diagnostics(context.runtime_store(), workspace_dir, environment);
}

}  // namespace merx::commands
