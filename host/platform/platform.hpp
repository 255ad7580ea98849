#pragma once

#include "core/process.hpp"
#include "core/result.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace merx::platform {

// A window as the desktop reports it; each value missing when it cannot be read.
struct WindowMetrics {
  std::optional<double> scale_factor;
  std::optional<std::string> inner_size;  // physical pixels, width + "x" + height
};

// The save dialog: where it opens, the name it proposes and the one type it offers.
struct SaveDialogRequest {
  std::string title;
  std::filesystem::path start_dir;  // the desktop's choice when empty or missing
  std::string default_name;
  std::string filter_description;
  std::string extension;  // without the dot; empty offers every file
};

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
  // The folder picker opening in `start_dir`.
  virtual std::optional<std::filesystem::path> pick_folder_from(const std::string& title,
                                                                const std::filesystem::path& start_dir) {
    (void)start_dir;
    return pick_folder(title);
  }
  // The save dialog; nothing when cancelled.
  virtual std::optional<std::filesystem::path> pick_save_path(const SaveDialogRequest& request) {
    (void)request;
    return std::nullopt;
  }
  // The window with this label; nothing when there is none.
  virtual std::optional<WindowMetrics> window_metrics(const std::string& label) {
    (void)label;
    return std::nullopt;
  }
};

// The Linux desktop's opener and file-manager call, started without a shell.
class DesktopOpener {
 public:
  static Result<process::ExitStatus, std::error_code> open(const std::string& target);
  static Result<process::ExitStatus, std::error_code> reveal_file(const std::filesystem::path& file);
};

}  // namespace merx::platform
