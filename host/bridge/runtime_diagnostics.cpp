/*
 * Builds a health report by trying things out: it writes a small file in each storage folder, runs
 * a statement on a fresh database connection, and saves, reads back and deletes a probe
 * credential. Only a failure to get the storage paths ends the report early. Later problems are
 * collected as messages in "errors" while the matching flags stay false, so one broken part does
 * not hide the state of the others. The system facts come from the build, and the window's from
 * the environment the caller fills in.
 */
#include "bridge/runtime_diagnostics.hpp"

#include "core/app_paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "providers/key_store.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

namespace merx::store {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int code) { return errors::system_error_text(std::error_code(code, std::generic_category())); }

// Creates the folder, then writes and removes a small file in it. Nothing when writable, else the error.
std::optional<std::string> write_test(const std::string& name, const fs::path& folder) {
  std::error_code error;
  // A folder that already exists is no error here, so the test works on a first start and on later
  // ones.
  fs::create_directories(folder, error);
  if (error) return name + " 写入检测失败：" + errors::system_error_text(error);
  const fs::path probe = folder / kDiagnosticsProbeFile;
  // Never through a link: a planted link must not let the probe truncate a file elsewhere.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    // Saved at once, because the unlink that follows may overwrite errno.
    const int code = errno;
    ::unlink(probe.c_str());
    // These three codes plainly mean that writing is not allowed and get the short message;
    // others, such as a full disk, keep the system's text.
    if (code == EACCES || code == EPERM || code == EROFS) return name + " 不可写";
    return name + " 写入检测失败：" + errno_text(code);
  }
  const ssize_t written = ::write(fd, "ok", 2);
  // Kept before close and unlink can change errno.
  const int write_code = errno;
  ::close(fd);
  ::unlink(probe.c_str());
  // A short write, say 1 of 2 bytes, sets no errno, so EIO is reported for it; only a result of -1
  // uses the saved code.
  if (written != 2) return name + " 写入检测失败：" + errno_text(written < 0 ? write_code : EIO);
  return std::nullopt;
}

// Used when the database probe fails, so that "logFts" is still an object, with nothing available
// and a reason given.
Json unchecked_log_fts() {
  return Json{{"available", false}, {"ready", false}, {"tokenizer", kSearchTokenizer},
              {"indexedRows", 0},   {"logRows", 0},   {"fallbackReason", "SQLite 未完成检测"}};
}

// Opens a connection outside the pool, so the test does not depend on one that was opened earlier.
// The first step that fails gives the error, described by what was being attempted.
Result<Json> probe_database(Store& store) {
  auto connection = store.open_unpooled();
  if (!connection) return fail(connection.error());
  // The busy timeout is 5000 milliseconds, so a lock held briefly by another connection is waited
  // out instead of being reported as a failure.
  if (auto configured = connection->exec("PRAGMA journal_mode=WAL;PRAGMA busy_timeout=5000;"); !configured) {
    return fail(configured.error().describe("配置运行时数据库"));
  }
  // Needs no table, so it tests the connection itself and not the schema.
  auto select = connection->prepare("SELECT 1");
  if (!select) return fail(select.error().describe("检测运行时数据库"));
  auto row = select->step();
  if (!row) return fail(row.error().describe("检测运行时数据库"));
  return get_log_fts_diagnostics(*connection).to_json();
}

bool has_byte_above_ascii(const std::string& text) {
  for (const char ch : text) {
    // The cast matters where char is signed: the bytes of "é", C3 A9, would be negative there and
    // never exceed 7F.
    if (static_cast<unsigned char>(ch) > 0x7F) return true;
  }
  return false;
}

}  // namespace

// Settled by the preprocessor, so it names the system the program was built for; whatever is
// neither Apple nor Windows is called linux.
std::string build_os() {
#if defined(__APPLE__)
  return "macos";
#elif defined(_WIN32)
  return "windows";
#else
  return "linux";
#endif
}

// The architecture of the build, not of the machine: an x86_64 build run under translation still
// says x86_64.
std::string build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

// Has side effects: missing storage folders are created, and a probe credential is written and
// normally removed again. Callers get a failed result only when storage_info fails.
Result<Json> get_runtime_diagnostics(Store& store, const std::optional<std::string>& workspace_dir,
                                     const DiagnosticsEnvironment& environment) {
  auto info = store.storage_info(workspace_dir);
  if (!info) return fail(info.error());
  std::vector<std::string> errors;

  Json writable = Json::object();
  // The first part of each pair is both the key in "directoriesWritable" and the name at the start
  // of the error text.
  const std::pair<const char*, const fs::path*> folders[] = {
      {"appDataDir", &info->app_data_dir}, {"workspaceDir", &info->workspace_dir},
      {"uploadsDir", &info->uploads_dir},  {"generatedDir", &info->generated_dir},
      {"videosDir", &info->videos_dir},    {"exportsDir", &info->exports_dir},
      {"avatarsDir", &info->avatars_dir},  {"tempDir", &info->temp_dir},
      {"logsDir", &info->logs_dir}};
  for (const auto& [name, folder] : folders) {
    auto problem = write_test(name, *folder);
    writable[name] = !problem.has_value();
    if (problem) errors.push_back(std::move(*problem));
  }

  bool sqlite_ready = false;
  Json log_fts;
  // The result stays in scope in the else branch, which reads its error.
  if (auto database = probe_database(store)) {
    sqlite_ready = true;
    log_fts = std::move(database).value();
  } else {
    errors.push_back("SQLite 检测失败：" + database.error());
    log_fts = unchecked_log_fts();
  }

  bool initialized = false;
  bool keyring_writable = false;
  bool keyring_readable = false;
  bool keyring_deletable = false;
  std::optional<std::string> probe_error;
  // Without a connector "initialized" stays false, but the key store is still probed below.
  if (environment.keyring_connect) {
    auto connected = environment.keyring_connect();
    initialized = connected.ok();
    if (!connected) probe_error = connected.error();
  }
  // Skipped after a failed connection, so that error is the one reported and the other three flags
  // stay false.
  if (environment.keys != nullptr && !probe_error) {
    // The process id keeps two running instances from using the same probe entry.
    const std::string key_ref = "provider:runtime-diagnostics:" + std::to_string(::getpid());
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // Held at zero or above in case the clock is set before the epoch.
    const long long millis =
        std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
    // The time makes the value differ between runs, so an entry left by an earlier one shows up as
    // a mismatch.
    const std::string value = "merx-runtime-diagnostics-" + std::to_string(millis);
    auto saved = environment.keys->save_provider_key(key_ref, value);
    if (!saved) {
      probe_error = saved.error();
    } else if (!*saved) {
      probe_error = "save_provider_key returned false";
    } else {
      keyring_writable = true;
      auto read = environment.keys->read_provider_key(key_ref);
      if (!read) {
        probe_error = read.error();
      } else if (*read != value) {
        probe_error = "provider key probe read mismatch";
      } else {
        keyring_readable = true;
      }
      // Runs even when the read failed or did not match, because the save went through and its
      // entry should not be left behind.
      keyring_deletable = environment.keys->clear_provider_key(key_ref);
      if (!keyring_deletable) {
        const std::string failure = "provider key probe delete failed";
        // An earlier read error is kept and the delete failure is added after it, so neither hides
        // the other.
        probe_error = probe_error ? *probe_error + "; delete failed: " + failure : failure;
      }
    }
  }
  if (probe_error) errors.push_back("系统凭据读写检测失败：" + *probe_error);

  bool unicode = false;
  bool spaces = false;
  // Looks at the main paths only; the avatars, temp and logs folders do not affect these two
  // flags.
  for (const fs::path* path : {&info->app_data_dir, &info->workspace_dir, &info->database_path, &info->uploads_dir,
                               &info->generated_dir, &info->videos_dir, &info->exports_dir}) {
    const std::string text = path->string();
    unicode = unicode || has_byte_above_ascii(text);
    spaces = spaces || text.find(' ') != std::string::npos;
  }

  // Both stay null when there is no main window, and each also when its own measure is missing.
  Json scale = nullptr;
  Json inner = nullptr;
  if (environment.main_window) {
    if (environment.main_window->scale_factor) scale = *environment.main_window->scale_factor;
    if (environment.main_window->inner_size) inner = *environment.main_window->inner_size;
  }

  // "keyringReady" does not name the write flag because reading and deleting are only tried after
  // a successful save, so either of them being true implies it.
  return Json{{"os", build_os()},
              {"arch", build_arch()},
              {"appVersion", environment.app_version},
              {"webView2Runtime",
               Json{{"installed", true}, {"version", "not_applicable"}, {"source", "not_windows"}, {"error", nullptr}}},
              {"windowScaleFactor", scale},
              {"mainWindowInnerSize", inner},
              {"appDataDir", paths::to_text(info->app_data_dir)},
              {"workspaceDir", paths::to_text(info->workspace_dir)},
              {"databasePath", paths::to_text(info->database_path)},
              {"directoriesWritable", writable},
              {"sqliteReady", sqlite_ready},
              {"logFts", log_fts},
              {"keyringReady", keyring_readable && keyring_deletable},
              {"keyringInitialized", initialized},
              {"keyringWritable", keyring_writable},
              {"keyringReadable", keyring_readable},
              {"keyringDeletable", keyring_deletable},
              {"pathContainsUnicode", unicode},
              {"pathContainsSpaces", spaces},
              {"errors", errors}};
}

}  // namespace merx::store
