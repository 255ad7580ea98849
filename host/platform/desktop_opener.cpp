#include "platform/platform.hpp"

#include <cstdio>

namespace merx::platform {
namespace {

// file:// address of an absolute path, every byte outside the unreserved set percent-encoded.
std::string file_uri(const std::filesystem::path& file) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char ch : file.native()) {
    const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '/' ||
                      ch == '-' || ch == '_' || ch == '.' || ch == '~';
    if (keep) {
      uri += static_cast<char>(ch);
    } else {
      uri += '%';
      uri += hex[ch >> 4];
      uri += hex[ch & 0x0F];
    }
  }
  return uri;
}

}  // namespace

Result<process::ExitStatus, std::error_code> DesktopOpener::open(const std::string& target) {
  // Callers hand over either an http(s) address or an absolute path, so the target never reads as an option.
  return process::run({"xdg-open", target});
}

Result<process::ExitStatus, std::error_code> DesktopOpener::reveal_file(const std::filesystem::path& file) {
  // The freedesktop file-manager interface selects the file; without a file manager service, open its folder.
  auto shown = process::run({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                             "--type=method_call", "/org/freedesktop/FileManager1",
                             "org.freedesktop.FileManager1.ShowItems", "array:string:" + file_uri(file), "string:"},
                            true);
  if (shown.ok() && shown->success()) return shown;
  return open(file.parent_path().string());
}

}  // namespace merx::platform
