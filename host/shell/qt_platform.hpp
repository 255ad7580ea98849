#pragma once

#include "platform/platform.hpp"

namespace merx::shell {

// Dialogs through Qt, the opener through the desktop's own tools.
class QtPlatform : public platform::Platform {
 public:
  Result<process::ExitStatus, std::error_code> open_with_system(const std::string& target) override;
  Result<process::ExitStatus, std::error_code> reveal_file(const std::filesystem::path& file) override;
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override;
  std::optional<std::filesystem::path> pick_file(const std::string& title) override;
};

}  // namespace merx::shell
