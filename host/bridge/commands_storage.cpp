// Storage layout commands.
#include "bridge/command_contract.gen.hpp"
#include "store/app_paths.hpp"
#include "store/runtime_db.hpp"

namespace merx::commands {

CommandResult init_app_storage(CommandContext&, const Args&) {
  if (auto initialized = store::init_app_storage(); !initialized) return fail(initialized.error());
  return Json(true);
}

CommandResult get_app_storage_info(CommandContext&, const Args& args) {
  auto info = store::get_app_storage_info(args.optional_string("workspaceDir"));
  if (!info) return fail(info.error());
  return info->to_json();
}

}  // namespace merx::commands
