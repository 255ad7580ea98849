// Tool windows: open, list and close them, close the calling window, and the state a new tool window starts from.
#include "bridge/command_contract.gen.hpp"
#include "bridge/tool_windows.hpp"
#include "platform/windows.hpp"

namespace merx::commands {
namespace {

// The commands that act on windows go through this null check first, so the double dereference in
// them always has an object behind it.
Result<platform::WindowSystem*> window_system(CommandContext& context) {
  if (context.windows == nullptr) return fail("窗口系统不可用");
  return context.windows;
}

}  // namespace

CommandResult open_tool_window(CommandContext& context, const Args& args) {
  auto windows = window_system(context);
  if (!windows) return fail(windows.error());
  auto opened = bridge::open_tool_window(**windows, args.string("toolId"), args.string("title"));
  if (!opened) return fail(opened.error());
  return Json(*opened);
}

CommandResult close_tool_windows(CommandContext& context, const Args&) {
  auto windows = window_system(context);
  if (!windows) return fail(windows.error());
  return Json(bridge::close_tool_windows(**windows));
}

// Closes the window the call came from: the label is taken from the context, not from an argument,
// so a page cannot name another window here.
CommandResult close_current_window(CommandContext& context, const Args&) {
  auto windows = window_system(context);
  if (!windows) return fail(windows.error());
  // The sense is reversed from the other calls: a value here is the error, and an empty answer
  // means the request was accepted.
  if (auto error = (*windows)->request_close(context.window_label)) return fail(*error);
  return Json(true);
}

CommandResult list_open_tool_windows(CommandContext& context, const Args&) {
  auto windows = window_system(context);
  if (!windows) return fail(windows.error());
  return bridge::list_open_tool_windows(**windows);
}

// Needs only the store, so it works without a window system too.
CommandResult load_tool_window_bootstrap_state(CommandContext& context, const Args&) {
  auto state = bridge::load_tool_window_bootstrap_state(context.runtime_store());
  if (!state) return fail(state.error());
  // Moves the state out of the result, which is not used again.
  return std::move(state).value();
}

}  // namespace merx::commands
