#pragma once

#include "platform/platform.hpp"

class QCoreApplication;

namespace merx::shell {

// Dialogs through Qt, the opener through the desktop's own tools.
//
// For tests only, dialogs can be answered without showing anything: MERX_TEST_DIALOG_FOLDER answers the
// folder pickers, MERX_TEST_DIALOG_FILE the file picker and MERX_TEST_DIALOG_SAVE the save dialog (a folder
// there takes the proposed name inside it); the value "cancel" cancels. MERX_TEST_DIALOG_LOG names a file
// to which every such request is appended as one JSON line (kind, title, start folder, name, filter).
class QtPlatform : public platform::Platform {
 public:
  Result<process::ExitStatus, std::error_code> open_with_system(const std::string& target) override;
  Result<process::ExitStatus, std::error_code> reveal_file(const std::filesystem::path& file) override;
  std::optional<std::filesystem::path> pick_folder(const std::string& title) override;
  std::optional<std::filesystem::path> pick_file(const std::string& title) override;
  std::optional<std::filesystem::path> pick_folder_from(const std::string& title,
                                                        const std::filesystem::path& start_dir) override;
  std::optional<std::filesystem::path> pick_save_path(const platform::SaveDialogRequest& request) override;
  std::optional<platform::WindowMetrics> window_metrics(const std::string& label) override;
};

// Qt's own texts (dialog buttons, labels, file-type names) in Simplified Chinese, as the interface speaks.
void install_interface_translations(QCoreApplication& app);

}  // namespace merx::shell
