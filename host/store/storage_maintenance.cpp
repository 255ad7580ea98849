/*
 * Measures the disk space used by a workspace's folders and deletes old log rows, finished records
 * and aged files. Both folder walks share the Folder wrapper: usage_of and cleanup_of recurse
 * through open descriptors, add to one DirTotals and append failures to an errors list, so one bad
 * entry does not stop the walk. get_storage_usage runs the measuring walk over each workspace
 * folder. run_storage_cleanup handles database rows first and files second. A database failure
 * ends the cleanup with an error, while a file failure is listed in the result and the work goes
 * on.
 */
#include "store/storage_maintenance.hpp"

#include "core/app_paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "store/logs.hpp"
#include "store/runtime_db.hpp"
#include "store/search.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace merx::store {
namespace fs = std::filesystem;

namespace {

using paths::redacted_path;

// These three periods are fixed here and cannot be changed through StorageCleanupOptions. This one
// covers failed or cancelled tasks and tool runs, and draft or temp assets.
constexpr std::int64_t kRecordRetentionDays = 7;
constexpr std::int64_t kRoutineLogRetentionDays = 3;
constexpr std::int64_t kUploadRetentionDays = 7;

std::string errno_text(int code) { return errors::system_error_text(std::error_code(code, std::generic_category())); }

// An open folder, listed through its descriptor: every name below it is opened relative to it and without
// following links, so a link swapped in for a sub-folder cannot lead the walk elsewhere.
class Folder {
 public:
  // Never throws or reports by itself: the caller must test ok() and then read error(), which
  // holds the errno of the step that failed. Callers treat ENOENT as an empty folder, since it may
  // not have been created yet or may have vanished since it was listed.
  static Folder open_at(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Folder(nullptr, errno);
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      // Saved before close, which may overwrite errno. fdopendir takes ownership of the descriptor
      // only when it succeeds, so on failure it has to be closed here.
      const int code = errno;
      ::close(fd);
      return Folder(nullptr, code);
    }
    return Folder(dir, 0);
  }
  ~Folder() {
    // closedir also closes the descriptor that open_at handed to fdopendir, so fd() must not be
    // closed separately or used after the Folder is gone.
    if (dir_ != nullptr) ::closedir(dir_);
  }
  // Two copies would close the same stream twice, so ownership can only be moved.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  // Clearing the source keeps its destructor from closing the stream that now belongs to this
  // object.
  Folder(Folder&& other) noexcept : dir_(other.dir_), error_(other.error_) { other.dir_ = nullptr; }

  bool ok() const { return dir_ != nullptr; }
  int error() const { return error_; }
  // Requires ok(); the descriptor is borrowed from the stream.
  int fd() const { return ::dirfd(dir_); }

  // The next entry's name, skipping "." and ".."; nullptr at the end or on a read error (see read_error).
  const char* next() {
    for (;;) {
      // readdir returns null both at the end and on an error, and leaves errno alone at the end.
      // Zeroing it first makes a non-zero value afterwards mean a real read error.
      errno = 0;
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        read_error_ = errno;
        return nullptr;
      }
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      // The name points into the stream's own storage and is good until the next call on this
      // Folder. Recursing into a child does not disturb it, because the child reads from its own
      // stream.
      return name;
    }
  }
  int read_error() const { return read_error_; }

 private:
  Folder(DIR* dir, int error) : dir_(dir), error_(error) {}
  DIR* dir_;
  int error_;
  int read_error_ = 0;
};

// Adds to totals and never resets them, so a recursive call simply continues its parent's sums.
// Each level keeps its folder open while its children are walked, so nesting depth sets how many
// descriptors are in use at once.
void usage_of(Folder& folder, const fs::path& path, DirTotals& totals, std::vector<std::string>& errors) {
  while (const char* name = folder.next()) {
    struct stat info {};
    if (::fstatat(folder.fd(), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      errors.push_back("读取文件信息失败 " + redacted_path(path / name) + ": " + errno_text(errno));
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      Folder child = Folder::open_at(folder.fd(), name);
      if (!child.ok()) {
        // The folder was there at the stat a moment ago; if it has been removed since, there is
        // nothing to measure and nothing to report.
        if (child.error() != ENOENT) {
          errors.push_back("统计目录失败 " + redacted_path(path / name) + ": " + errno_text(child.error()));
        }
        continue;
      }
      usage_of(child, path / name, totals, errors);
    } else {
      // This is the file's length, not the blocks it occupies on disk. Folders add neither bytes
      // nor files of their own.
      totals.bytes += static_cast<std::int64_t>(info.st_size);
      totals.files += 1;
    }
  }
  if (folder.read_error() != 0) errors.push_back("读取目录项失败: " + errno_text(folder.read_error()));
}

// Compares to the nanosecond and strictly: with a cutoff at second 100, a file modified at
// 99.999999999 qualifies and one modified at exactly 100 stays.
bool before(const struct stat& info, FileTime cutoff) {
  const FileTime modified{std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)};
  return modified < cutoff;
}

// Works depth first: a sub-folder's old files go before the sub-folder itself is tried. Totals
// count what was really deleted, not what was old enough.
void cleanup_of(Folder& folder, const fs::path& path, FileTime cutoff, DirTotals& totals,
                std::vector<std::string>& errors) {
  while (const char* name = folder.next()) {
    struct stat info {};
    const bool stated = ::fstatat(folder.fd(), name, &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (stated && S_ISDIR(info.st_mode)) {
      Folder child = Folder::open_at(folder.fd(), name);
      if (!child.ok()) {
        if (child.error() != ENOENT) {
          errors.push_back("读取目录失败 " + redacted_path(path / name) + ": " + errno_text(child.error()));
        }
        continue;
      }
      // Must come before the removal below, which succeeds only once the child has no entries
      // left. The age of the folder itself is not consulted, so one that was already empty goes
      // too. Removed folders are not counted in totals.
      cleanup_of(child, path / name, cutoff, totals, errors);
      // Only an empty folder can be removed; a failure (not empty, in use) leaves it.
      (void)::unlinkat(folder.fd(), name, AT_REMOVEDIR);
      continue;
    }
    if (!stated) {
      errors.push_back("读取文件信息失败 " + redacted_path(path / name) + ": " + errno_text(errno));
      continue;  // its time counts as now: never old enough
    }
    if (!before(info, cutoff)) continue;
    // Flag 0 removes a non-directory entry, and for a link that is the link itself.
    if (::unlinkat(folder.fd(), name, 0) != 0) {
      errors.push_back("删除文件失败 " + redacted_path(path / name) + ": " + errno_text(errno));
      continue;
    }
    // Reached only after a successful unlink; the size comes from the stat taken before it, as the
    // entry can no longer be looked up.
    totals.files += 1;
    totals.bytes += static_cast<std::int64_t>(info.st_size);
  }
  if (folder.read_error() != 0) errors.push_back("读取目录项失败: " + errno_text(folder.read_error()));
}

// Deletes log rows older than the given days together with their search rows, in one transaction
// so that the log and its index change together. Returns the number of log rows, not counting
// search rows.
Result<std::int64_t> delete_expired_logs(Connection& connection, std::int64_t days) {
  // An SQLite date modifier: 30 becomes "-30 days", which datetime('now', ...) turns into the
  // cutoff.
  const std::string age = "-" + std::to_string(days) + " days";
  const bool indexed = app_logs_fts_available(connection);
  auto transaction = Transaction::begin(connection);
  if (!transaction) return fail(transaction.error().describe("清理运行时记录"));
  std::vector<std::int64_t> rowids;
  // The rowids have to be collected before the delete, because afterwards nothing tells which
  // search rows belonged to the expired logs.
  if (indexed) {
    // Search rows share their log row's rowid.
    auto select = connection.prepare("SELECT rowid FROM app_logs WHERE created_at < datetime('now', ?1)");
    if (!select) return fail(select.error().describe("查询过期运行时索引"));
    select->bind(1, age);
    for (;;) {
      auto row = select->step();
      if (!row) return fail(row.error().describe("读取过期运行时索引行"));
      if (!*row) break;
      rowids.push_back(select->column_int(0));
    }
  }
  auto remove = connection.prepare("DELETE FROM app_logs WHERE created_at < datetime('now', ?1)");
  if (!remove) return fail(remove.error().describe("清理运行时记录"));
  remove->bind(1, age);
  if (auto done = remove->run(); !done) return fail(done.error().describe("清理运行时记录"));
  // Read before the search rows are deleted, since those statements would replace the count.
  const std::int64_t deleted = connection.changes();
  if (indexed) {
    auto unindex = connection.prepare("DELETE FROM app_logs_fts WHERE rowid = ?1");
    if (!unindex) return fail(unindex.error().describe("删除日志全文索引"));
    for (const std::int64_t rowid : rowids) {
      (void)unindex->reset();
      unindex->bind(1, rowid);
      if (auto done = unindex->run(); !done) return fail(done.error().describe("删除日志全文索引"));
    }
  }
  if (auto committed = transaction->commit(); !committed) return fail(committed.error().describe("清理运行时记录"));
  return deleted;
}

// Gives an empty string when the payload is not an object, or the key is absent or not a string,
// so the predicates below reject malformed payloads instead of throwing.
std::string text_field(const Json& payload, const char* key) {
  if (!payload.is_object()) return {};
  const auto it = payload.find(key);
  return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// SQL conditions met by every payload the predicates below accept, so the others are never parsed.
constexpr std::string_view kFailedOrCancelledCandidates =
    "json_extract(payload, '$.status') IN ('failed', 'cancelled')";
constexpr std::string_view kDraftOrTempCandidates =
    "json_extract(payload, '$.assetRole') IN ('draft', 'temp') OR json_extract(payload, '$.source') IN ('temp', "
    "'draft')";

bool failed_or_cancelled(const Json& payload) {
  const std::string status = text_field(payload, "status");
  return status == "failed" || status == "cancelled";
}

// Either field is enough: an asset with role "final" and source "temp" still matches.
bool draft_or_temp_asset(const Json& payload) {
  const std::string role = text_field(payload, "assetRole");
  const std::string source = text_field(payload, "source");
  return role == "draft" || role == "temp" || source == "temp" || source == "draft";
}

}  // namespace

Json StorageUsageInfo::to_json() const {
  return Json{{"workspaceDir", workspace_dir}, {"totalBytes", total_bytes},         {"assetsBytes", assets_bytes},
              {"uploadsBytes", uploads_bytes}, {"generatedBytes", generated_bytes}, {"videosBytes", videos_bytes},
              {"exportsBytes", exports_bytes}, {"avatarsBytes", avatars_bytes},     {"tempBytes", temp_bytes},
              {"logsBytes", logs_bytes},       {"fileCount", file_count},           {"errors", errors}};
}

Json StorageCleanupResult::to_json() const {
  return Json{{"deletedLogs", deleted_logs},
              {"deletedTasks", deleted_tasks},
              {"deletedAssets", deleted_assets},
              {"deletedToolRuns", deleted_tool_runs},
              {"deletedTempFiles", deleted_temp_files},
              {"deletedUploadFiles", deleted_upload_files},
              {"deletedVideoFiles", deleted_video_files},
              {"deletedExportFiles", deleted_export_files},
              {"deletedLogFiles", deleted_log_files},
              {"deletedBytes", deleted_bytes},
              {"errors", errors}};
}

// Stops at the first bad field and names it in the error. Unknown keys are ignored.
Result<StorageCleanupOptions> StorageCleanupOptions::from_json(const Json& options) {
  if (!options.is_object()) return fail("invalid type: expected an object");
  StorageCleanupOptions out;
  const auto workspace = options.find("workspaceDir");
  // A missing or null workspaceDir leaves the option unset, which is passed on as such to
  // storage_info.
  if (workspace != options.end() && !workspace->is_null()) {
    if (!workspace->is_string()) return fail("invalid type for `workspaceDir`: expected a string");
    out.workspace_dir = workspace->get<std::string>();
  }
  // Each row ties a JSON key to the member it fills, so a new retention field needs just one more
  // row. A missing or null videoRetentionDays keeps the default 0, which turns the video sweep
  // off.
  const struct {
    const char* key;
    std::int64_t* target;
    bool required;
  } fields[] = {{"logRetentionDays", &out.log_retention_days, true},
                {"tempRetentionDays", &out.temp_retention_days, true},
                {"exportRetentionDays", &out.export_retention_days, true},
                {"videoRetentionDays", &out.video_retention_days, false}};
  for (const auto& field : fields) {
    const auto it = options.find(field.key);
    if (it == options.end() || it->is_null()) {
      if (field.required) return fail(std::string("missing field `") + field.key + "`");
      continue;
    }
    // A JSON integer may be held as signed or unsigned, so both forms are accepted: 7 and 0 pass,
    // while -1, 7.5 and "7" fail. The next test rejects unsigned values above the int64 maximum,
    // which would not fit the target.
    const bool non_negative = it->is_number_unsigned() || (it->is_number_integer() && it->get<std::int64_t>() >= 0);
    if (!non_negative || (it->is_number_unsigned() && it->get<std::uint64_t>() > 0x7fffffffffffffffULL)) {
      return fail(std::string("invalid value for `") + field.key + "`: expected a non-negative integer");
    }
    *field.target = it->get<std::int64_t>();
  }
  return out;
}

// A folder that does not exist yields zero totals and no error.
DirTotals dir_usage(const fs::path& folder, std::vector<std::string>& errors) {
  DirTotals totals;
  Folder root = Folder::open_at(AT_FDCWD, folder.c_str());
  if (!root.ok()) {
    if (root.error() != ENOENT) {
      errors.push_back("统计目录失败 " + redacted_path(folder) + ": " + errno_text(root.error()));
    }
    return totals;
  }
  usage_of(root, folder, totals, errors);
  return totals;
}

DirTotals cleanup_dir_entries(const fs::path& folder, FileTime cutoff, std::vector<std::string>& errors) {
  DirTotals totals;
  Folder root = Folder::open_at(AT_FDCWD, folder.c_str());
  if (!root.ok()) {
    if (root.error() != ENOENT) {
      errors.push_back("读取目录失败 " + redacted_path(folder) + ": " + errno_text(root.error()));
    }
    return totals;
  }
  cleanup_of(root, folder, cutoff, totals, errors);
  return totals;
}

// With 7 days the cutoff is the present moment less 604800 seconds. With 0 it would be the present
// moment itself, making nearly everything old enough, so run_storage_cleanup skips its optional
// sweeps when their setting is 0.
DirTotals cleanup_dir_by_age(const fs::path& folder, std::int64_t days, std::vector<std::string>& errors) {
  const FileTime now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  // Beyond what the clock can represent, nothing qualifies: the cutoff is the start of 1970.
  constexpr std::int64_t kMaxDays = 100'000'000;
  FileTime cutoff{};
  if (days <= kMaxDays) {
    const FileTime candidate = now - std::chrono::seconds(days * 86'400);
    if (candidate.time_since_epoch().count() > 0) cutoff = candidate;
  }
  return cleanup_dir_entries(folder, cutoff, errors);
}

Result<StorageUsageInfo> get_storage_usage(Store& store, const std::optional<std::string>& workspace_dir) {
  if (auto initialized = store.initialize(); !initialized) return fail(initialized.error());
  auto info = store.storage_info(workspace_dir);
  if (!info) return fail(info.error());
  StorageUsageInfo usage;
  usage.workspace_dir = paths::to_text(info->workspace_dir);
  // Weight 0 leaves a folder's files out of file_count, though its bytes are still reported in its
  // own field. The folders with weight 1 are the same three that total_bytes adds up below; keep
  // the two in step.
  const struct {
    const fs::path* folder;
    std::int64_t* bytes;
    std::int64_t files_weight;
  } folders[] = {{&info->assets_dir, &usage.assets_bytes, 1},       {&info->uploads_dir, &usage.uploads_bytes, 0},
                 {&info->generated_dir, &usage.generated_bytes, 0}, {&info->videos_dir, &usage.videos_bytes, 0},
                 {&info->exports_dir, &usage.exports_bytes, 0},     {&info->avatars_dir, &usage.avatars_bytes, 0},
                 {&info->temp_dir, &usage.temp_bytes, 1},           {&info->logs_dir, &usage.logs_bytes, 1}};
  for (const auto& entry : folders) {
    const DirTotals totals = dir_usage(*entry.folder, usage.errors);
    *entry.bytes = totals.bytes;
    usage.file_count += totals.files * entry.files_weight;
  }
  usage.total_bytes = usage.assets_bytes + usage.temp_bytes + usage.logs_bytes;
  return usage;
}

// Steps completed before a database error are not undone here, and the error replaces the whole
// result, including the counts gathered so far.
Result<StorageCleanupResult> run_storage_cleanup(Store& store, const StorageCleanupOptions& options) {
  auto connection = store.open();
  if (!connection) return fail(connection.error());
  auto info = store.storage_info(options.workspace_dir);
  if (!info) return fail(info.error());

  StorageCleanupResult result;
  // Zero keeps all logs, routine ones included, both as rows and as files.
  if (options.log_retention_days > 0) {
    auto deleted = delete_expired_logs(*connection, options.log_retention_days);
    if (!deleted) return fail(deleted.error());
    result.deleted_logs = *deleted;
    // Routine entries get a shorter life: with a 30-day setting, ordinary rows stay 30 days but
    // routine ones go after 3. Rows removed by the first pass are already gone, so adding the two
    // counts counts none twice.
    auto routine = delete_payload_rows_by_age(*connection, "app_logs", "created_at", kRoutineLogRetentionDays,
                                              is_routine_log_entry, kRoutineLogCandidates);
    if (!routine) return fail(routine.error());
    result.deleted_logs += *routine;
    const DirTotals files = cleanup_dir_by_age(info->logs_dir, options.log_retention_days, result.errors);
    result.deleted_log_files = files.files;
    result.deleted_bytes += files.bytes;
  }
  // Record clean-up depends on no option: it runs on each call with the fixed period.
  auto tasks = delete_payload_rows_by_age(*connection, "task_records", "updated_at", kRecordRetentionDays,
                                          failed_or_cancelled, kFailedOrCancelledCandidates);
  if (!tasks) return fail(tasks.error());
  result.deleted_tasks = *tasks;
  auto runs = delete_payload_rows_by_age(*connection, "tool_runs", "updated_at", kRecordRetentionDays,
                                         failed_or_cancelled, kFailedOrCancelledCandidates);
  if (!runs) return fail(runs.error());
  result.deleted_tool_runs = *runs;
  auto assets = delete_payload_rows_by_age(*connection, "generated_assets", "updated_at", kRecordRetentionDays,
                                           draft_or_temp_asset, kDraftOrTempCandidates);
  if (!assets) return fail(assets.error());
  result.deleted_assets = *assets;

  // Sets the folder's own count but adds to deleted_bytes, which gathers file sizes across the
  // folders; deleted database rows do not contribute to it.
  const auto sweep = [&](const fs::path& folder, std::int64_t days, std::int64_t& count) {
    const DirTotals totals = cleanup_dir_by_age(folder, days, result.errors);
    count = totals.files;
    result.deleted_bytes += totals.bytes;
  };
  if (options.temp_retention_days > 0) sweep(info->temp_dir, options.temp_retention_days, result.deleted_temp_files);
  // Uploads have no setting, so this sweep runs even when every option is 0.
  sweep(info->uploads_dir, kUploadRetentionDays, result.deleted_upload_files);
  if (options.export_retention_days > 0) {
    sweep(info->exports_dir, options.export_retention_days, result.deleted_export_files);
  }
  if (options.video_retention_days > 0) {
    sweep(info->videos_dir, options.video_retention_days, result.deleted_video_files);
  }
  return result;
}

}  // namespace merx::store
