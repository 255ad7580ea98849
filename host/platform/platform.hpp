#pragma once

#include "core/process.hpp"
#include "core/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace merx::platform {

// What the commands need from the desktop. The Qt shell implements the dialogs and windows; tests supply fakes.
class Platform {
 public:
  virtual ~Platform() = default;

  // Opens an address or a folder with the desktop's default application. Answers how the opener ended,
  // or the error that kept it from starting.
  virtual Result<process::ExitStatus, std::error_code> open_with_system(const std::string& target) = 0;
  // Shows a file selected in the file manager.
  virtual Result<process::ExitStatus, std::error_code> reveal_file(const std::filesystem::path& file) = 0;

  // Modal pickers; nothing when cancelled.
  virtual std::optional<std::filesystem::path> pick_folder(const std::string& title) = 0;
  virtual std::optional<std::filesystem::path> pick_file(const std::string& title) = 0;
};

// The Linux desktop's opener and file-manager call, started without a shell.
class DesktopOpener {
 public:
  static Result<process::ExitStatus, std::error_code> open(const std::string& target);
  static Result<process::ExitStatus, std::error_code> reveal_file(const std::filesystem::path& file);
};

}  // namespace merx::platform
