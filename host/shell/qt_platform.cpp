#include "shell/qt_platform.hpp"

#include <QApplication>
#include <QFile>
#include <QFileDialog>

namespace merx::shell {
namespace {

std::optional<std::filesystem::path> to_path(const QString& chosen) {
  if (chosen.isEmpty()) return std::nullopt;
  const QByteArray encoded = QFile::encodeName(chosen);
  return std::filesystem::path(std::string(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}

}  // namespace

Result<process::ExitStatus, std::error_code> QtPlatform::open_with_system(const std::string& target) {
  return platform::DesktopOpener::open(target);
}

Result<process::ExitStatus, std::error_code> QtPlatform::reveal_file(const std::filesystem::path& file) {
  return platform::DesktopOpener::reveal_file(file);
}

std::optional<std::filesystem::path> QtPlatform::pick_folder(const std::string& title) {
  return to_path(QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title)));
}

std::optional<std::filesystem::path> QtPlatform::pick_file(const std::string& title) {
  return to_path(QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(title)));
}

}  // namespace merx::shell
