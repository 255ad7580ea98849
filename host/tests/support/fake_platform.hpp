#pragma once

#include "platform/platform.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace merx::testing {

// Records what the commands hand to the desktop, and answers as told.
class FakePlatform : public platform::Platform {
 public:
  struct Call {
    std::string kind;  // "open" or "reveal"
    std::string target;
  };

  std::vector<Call> calls;
  int exit_code = 0;
  std::optional<std::errc> start_error;
  std::optional<std::filesystem::path> chosen_folder;
  std::optional<std::filesystem::path> chosen_file;
  std::string last_title;
  std::filesystem::path last_start_dir;
  std::optional<std::filesystem::path> chosen_save;
  platform::SaveDialogRequest last_save;
  std::optional<platform::WindowMetrics> main_window;

  Result<process::ExitStatus, std::error_code> open_with_system(const std::string& target) override {
    calls.push_back({"open", target});
    return answer();
  }
  Result<process::ExitStatus, std::error_code> reveal_file(const std::filesystem::path& file) override {
    calls.push_back({"reveal", file.string()});
    return answer();
  }
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override {
    last_title = title;
    return chosen_folder;
  }
  std::optional<std::filesystem::path> pick_folder_from(const std::string& title,
                                                        const std::filesystem::path& start_dir) override {
    last_start_dir = start_dir;
    return pick_folder(title);
  }
  std::optional<std::filesystem::path> pick_save_path(const platform::SaveDialogRequest& request) override {
    last_save = request;
    return chosen_save;
  }
  std::optional<platform::WindowMetrics> window_metrics(const std::string& label) override {
    return label == "main" ? main_window : std::nullopt;
  }
  std::optional<std::filesystem::path> pick_file(const std::string& title) override {
    last_title = title;
    return chosen_file;
  }

 private:
  Result<process::ExitStatus, std::error_code> answer() const {
    if (start_error) return fail(std::make_error_code(*start_error));
    return process::ExitStatus{exit_code, true};
  }
};

}  // namespace merx::testing
