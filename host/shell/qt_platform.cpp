#include "shell/qt_platform.hpp"

#include "core/paths.hpp"
#include "shell/web_window.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include <cmath>
#include <cstdlib>

namespace merx::shell {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> to_path(const QString& chosen) {
  if (chosen.isEmpty()) return std::nullopt;
  const QByteArray encoded = QFile::encodeName(chosen);
  return fs::path(std::string(encoded.constData(), static_cast<std::size_t>(encoded.size())));
}

QString to_qstring(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }

// Where a dialog opens: the given folder, else the home folder (never the folder the program started in).
QString start_folder(const fs::path& start_dir) {
  std::error_code error;
  if (!start_dir.empty() && fs::is_directory(start_dir, error)) return to_qstring(start_dir);
  return QDir::homePath();
}

// The test answer for one kind of dialog: nothing when the variable is unset (show the dialog).
std::optional<QString> test_answer(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return QString::fromLocal8Bit(value);
}

void log_test_request(const QJsonObject& request) {
  const char* log = std::getenv("MERX_TEST_DIALOG_LOG");
  if (log == nullptr || log[0] == '\0') return;
  QFile file(QString::fromLocal8Bit(log));
  if (!file.open(QIODevice::Append)) return;
  file.write(QJsonDocument(request).toJson(QJsonDocument::Compact));
  file.write("\n");
}

std::optional<fs::path> answered(const QString& answer) {
  if (answer == QStringLiteral("cancel")) return std::nullopt;
  return to_path(answer);
}

QString filter_text(const platform::SaveDialogRequest& request) {
  if (request.extension.empty()) return {};
  const QString extension = QString::fromStdString(request.extension);
  const QString description =
      request.filter_description.empty() ? extension.toUpper() : QString::fromStdString(request.filter_description);
  return description + QStringLiteral(" (*.") + extension + QLatin1Char(')');
}

WebWindow* window_labelled(const std::string& label) {
  const QString wanted = QString::fromStdString(label);
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<WebWindow*>(widget);
    if (window != nullptr && window->label() == wanted) return window;
  }
  return nullptr;
}

}  // namespace

void install_interface_translations(QCoreApplication& app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* catalog : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    auto* translator = new QTranslator(&app);
    if (translator->load(QString::fromLatin1(catalog), folder)) {
      app.installTranslator(translator);
    } else {
      delete translator;  // without the catalog the dialogs stay in English; nothing else depends on it
    }
  }
}

Result<process::ExitStatus, std::error_code> QtPlatform::open_with_system(const std::string& target) {
  return platform::DesktopOpener::open(target);
}

Result<process::ExitStatus, std::error_code> QtPlatform::reveal_file(const std::filesystem::path& file) {
  return platform::DesktopOpener::reveal_file(file);
}

std::optional<fs::path> QtPlatform::pick_folder(const std::string& title) { return pick_folder_from(title, {}); }

std::optional<fs::path> QtPlatform::pick_folder_from(const std::string& title, const fs::path& start_dir) {
  const QString start = start_folder(start_dir);
  if (auto answer = test_answer("MERX_TEST_DIALOG_FOLDER")) {
    log_test_request({{"kind", "folder"}, {"title", QString::fromStdString(title)}, {"startDir", start}});
    return answered(*answer);
  }
  return to_path(QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title), start));
}

std::optional<fs::path> QtPlatform::pick_file(const std::string& title) {
  const QString start = start_folder({});
  if (auto answer = test_answer("MERX_TEST_DIALOG_FILE")) {
    log_test_request({{"kind", "file"}, {"title", QString::fromStdString(title)}, {"startDir", start}});
    return answered(*answer);
  }
  return to_path(QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(title), start));
}

std::optional<fs::path> QtPlatform::pick_save_path(const platform::SaveDialogRequest& request) {
  const QString start = start_folder(request.start_dir);
  const QString proposed = QDir(start).filePath(QString::fromStdString(request.default_name));
  const QString filter = filter_text(request);
  if (auto answer = test_answer("MERX_TEST_DIALOG_SAVE")) {
    log_test_request({{"kind", "save"},
                      {"title", QString::fromStdString(request.title)},
                      {"startDir", start},
                      {"defaultName", QString::fromStdString(request.default_name)},
                      {"filter", filter}});
    if (*answer != QStringLiteral("cancel") && QFileInfo(*answer).isDir()) {
      return to_path(QDir(*answer).filePath(QString::fromStdString(request.default_name)));
    }
    return answered(*answer);
  }
  return to_path(QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(request.title),
                                              proposed, filter));
}

std::optional<platform::WindowMetrics> QtPlatform::window_metrics(const std::string& label) {
  WebWindow* window = window_labelled(label);
  if (window == nullptr) return std::nullopt;
  platform::WindowMetrics metrics;
  const double scale = window->devicePixelRatioF();
  if (std::isfinite(scale) && scale > 0) {
    metrics.scale_factor = scale;
    const QSize size = window->size();
    const long width = std::lround(size.width() * scale);
    const long height = std::lround(size.height() * scale);
    metrics.inner_size = std::to_string(width) + "x" + std::to_string(height);
  }
  return metrics;
}

}  // namespace merx::shell
