// Questions about local files.
#include "bridge/command_contract.gen.hpp"
#include "files/file_queries.hpp"

namespace merx::commands {

CommandResult file_exists(CommandContext&, const Args& args) { return Json(files::file_exists(args.string("path"))); }

}  // namespace merx::commands
