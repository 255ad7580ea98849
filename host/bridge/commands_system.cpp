// Hand-offs to the desktop: the browser, the file manager and the native pickers.
#include "bridge/command_contract.gen.hpp"
#include "bridge/system_commands.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"

#include <filesystem>

namespace merx::bridge {
namespace fs = std::filesystem;

namespace {

// Works on bytes, not on decoded characters. U+0085 is C2 85 and is found; "é" is C3 A9 and
// passes, as does a no-break space, C2 A0, whose second byte lies above 9F.
bool has_control_character(const std::string& text) {
  // Decode just enough UTF-8 to see C0, DEL and the C1 range (U+0080..U+009F, encoded C2 80..C2 9F).
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 32 || byte == 127) return true;
    // The length test keeps the look-ahead inside the text; a C2 as the last byte has no partner
    // and is passed over.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

// Checks the trimmed text and opens that same text, so nothing is handed over that was not looked
// at. An error means the address was refused or the opening failed; an opener that ran without
// success gives false instead.
Result<bool> open_external_url(platform::Platform& platform, const std::string& url) {
  const std::string trimmed = text::trim(url);
  if (has_control_character(trimmed)) return fail(kInvalidExternalUrl);
  const std::string lower = text::ascii_lower(trimmed);
  if (!text::starts_with(lower, "https://") && !text::starts_with(lower, "http://")) return fail(kOnlyWebUrls);
  auto opened = platform.open_with_system(trimmed);
  if (!opened) return fail(errors::system_error_text(opened.error()));
  return opened->success();
}

Result<bool> reveal_path(platform::Platform& platform, const std::string& path) {
  std::error_code error;
  const fs::path target(path);
  const bool exists = fs::exists(target, error);
  // A missing path is not an error to fs::exists, which then returns false with the code clear.
  // This branch is for a lookup that itself failed, for example on a folder that may not be
  // searched; the next one has to supply its own error code.
  if (error) return fail(errors::file_io_error_message("检查本地文件", error));
  if (!exists) {
    return fail(errors::file_io_error_message(
        "检查本地文件", std::make_error_code(std::errc::no_such_file_or_directory), "path does not exist"));
  }
  // The opener gets an absolute path, so a name such as "-x" can never be read as one of its options.
  fs::path absolute = fs::absolute(target, error);
  if (error) return fail(errors::file_io_error_message("检查本地文件", error));
  // Folds "." and ".." by text alone, without following links: "/a/b/../c" becomes "/a/c".
  absolute = absolute.lexically_normal();
  // If this lookup fails the answer is false, and the path takes the reveal_file route like a
  // plain file.
  const bool is_folder = fs::is_directory(absolute, error);
  auto opened = is_folder ? platform.open_with_system(absolute.string()) : platform.reveal_file(absolute);
  if (!opened) return fail(errors::file_io_error_message("打开系统文件管理器", opened.error()));
  return opened->success();
}

}  // namespace merx::bridge

namespace merx::commands {
namespace {

// Turns a missing platform into an error for the commands that cannot do anything without one. The
// two pickers below do not use it; they answer null instead.
Result<platform::Platform*> desktop(CommandContext& context) {
  if (context.platform == nullptr) return fail("桌面系统集成不可用");
  return context.platform;
}

}  // namespace

CommandResult open_external_url(CommandContext& context, const Args& args) {
  auto platform = desktop(context);
  if (!platform) return fail(platform.error());
  // The first star unwraps the Result and the second follows the pointer, which desktop() has
  // already checked for null.
  auto opened = bridge::open_external_url(**platform, args.string("url"));
  if (!opened) return fail(opened.error());
  return Json(*opened);
}

CommandResult reveal_path(CommandContext& context, const Args& args) {
  auto platform = desktop(context);
  if (!platform) return fail(platform.error());
  auto revealed = bridge::reveal_path(**platform, args.string("path"));
  if (!revealed) return fail(revealed.error());
  return Json(*revealed);
}

// Null stands both for no platform and for no folder chosen, so the page cannot tell the two
// apart.
CommandResult select_local_dir(CommandContext& context, const Args&) {
  if (context.platform == nullptr) return Json(nullptr);
  const auto chosen = context.platform->pick_folder(bridge::kPickDirectoryTitle);
  if (!chosen) return Json(nullptr);
  return Json(paths::to_text(*chosen));
}

CommandResult select_local_file(CommandContext& context, const Args&) {
  if (context.platform == nullptr) return Json(nullptr);
  const auto chosen = context.platform->pick_file("");
  if (!chosen) return Json(nullptr);
  return Json(paths::to_text(*chosen));
}

}  // namespace merx::commands
