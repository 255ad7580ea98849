/*
 * Copies the "assets" and "logs" trees of one workspace into another, leaving the source as it is
 * and replacing no file in the target. migrate_workspace_files checks and resolves both folders,
 * copy_dir_contents walks each tree recursively, and copy_file_exclusive copies one file. One
 * WorkspaceMigrationResult is passed through the whole walk and collects counts and messages.
 * Trouble with a single entry is recorded there and the walk goes on, so a successful answer can
 * still report failed files.
 */
#include "files/workspace.hpp"

#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "files/asset_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace merx::files {
namespace fs = std::filesystem;

namespace {

using paths::redacted_path;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Exists is kept apart from Failed because the walk counts it as skipped and adds no message;
// `error` is set only for Failed.
enum class CopyOutcome { Copied, Exists, Failed };

// Copies one regular file to a name that must not exist yet. A copy that fails part-way is removed.
CopyOutcome copy_file_exclusive(const fs::path& from, const fs::path& to, std::uint64_t& bytes,
                                std::error_code& error) {
  // The walk has already sorted out links, but the entry may change before this open; O_NOFOLLOW
  // then makes it fail instead of copying the link's target.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    error = last_error();
    return CopyOutcome::Failed;
  }
  struct stat info {};
  // Asked of the open descriptor, so the mode belongs to the very file being read.
  if (::fstat(in, &info) != 0) {
    error = last_error();
    ::close(in);
    return CopyOutcome::Failed;
  }
  // O_EXCL makes the existence test and the creation one step, so a file that appears in between
  // is not overwritten.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) {
    // Saved first, because closing the input may change errno.
    const int code = errno;
    ::close(in);
    if (code == EEXIST) return CopyOutcome::Exists;
    error = std::error_code(code, std::generic_category());
    return CopyOutcome::Failed;
  }
  char buffer[128 * 1024];
  bytes = 0;
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = last_error();
      ok = false;
      break;
    }
    if (n == 0) break;
    ssize_t done = 0;
    // A write may take only part of the buffer, so the rest is offered again until all n bytes are
    // out.
    while (done < n) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        error = last_error();
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
    bytes += static_cast<std::uint64_t>(n);
  }
  // The permission bits as the source has them, whatever the process mask took away at creation.
  if (ok && ::fchmod(out, info.st_mode & 07777) != 0) {
    error = last_error();
    ok = false;
  }
  // The close stands first in the condition so that it runs in every case. It may report a delayed
  // write error, which fails the copy, but `ok` keeps it from covering an earlier error.
  if (::close(out) != 0 && ok) {
    error = last_error();
    ok = false;
  }
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    return CopyOutcome::Failed;
  }
  return CopyOutcome::Copied;
}

}  // namespace

Json WorkspaceMigrationResult::to_json() const {
  return Json{{"sourceWorkspaceDir", source_workspace_dir},
              {"targetWorkspaceDir", target_workspace_dir},
              {"copiedFiles", copied_files},
              {"skippedFiles", skipped_files},
              {"failedFiles", failed_files},
              {"copiedBytes", copied_bytes},
              {"errors", errors}};
}

// Merges into folders that already exist, so a repeated run skips the files already there and
// copies those still missing. A folder that cannot be created or read counts as one failed file,
// whatever it holds.
void copy_dir_contents(const fs::path& src, const fs::path& dst, WorkspaceMigrationResult& result) {
  std::error_code error;
  fs::create_directories(dst, error);
  if (error) {
    ++result.failed_files;
    result.errors.push_back("创建目录失败 " + redacted_path(dst) + ": " + errors::system_error_text(error));
    return;
  }
  fs::directory_iterator it(src, error);
  if (error) {
    ++result.failed_files;
    result.errors.push_back("读取目录失败 " + redacted_path(src) + ": " + errors::system_error_text(error));
    return;
  }
  for (const fs::directory_iterator end; it != end;) {
    const fs::path entry = it->path();
    std::error_code type_error;
    // symlink_status describes the link itself. Following links here could lead the copy out of
    // the workspace or round in a circle.
    const fs::file_status status = it->symlink_status(type_error);
    if (type_error) {
      ++result.failed_files;
      result.errors.push_back("读取文件类型失败 " + redacted_path(entry) + ": " +
                              errors::system_error_text(type_error));
    } else if (fs::is_directory(status)) {
      copy_dir_contents(entry, dst / entry.filename(), result);
    } else if (fs::is_symlink(status)) {
      ++result.skipped_files;
      // A skipped link leaves a message as well, since its content is not carried over; a file
      // that already exists is only counted.
      result.errors.push_back("跳过符号链接 " + redacted_path(entry));
    } else {
      const fs::path target = dst / entry.filename();
      std::uint64_t bytes = 0;
      std::error_code copy_error;
      switch (copy_file_exclusive(entry, target, bytes, copy_error)) {
        case CopyOutcome::Copied:
          ++result.copied_files;
          result.copied_bytes += static_cast<std::int64_t>(bytes);
          break;
        case CopyOutcome::Exists:
          ++result.skipped_files;
          break;
        case CopyOutcome::Failed:
          ++result.failed_files;
          result.errors.push_back("复制文件失败 " + redacted_path(entry) + " -> " + redacted_path(target) + ": " +
                                  errors::system_error_text(copy_error));
          break;
      }
    }
    // Advanced by hand to catch the error: after a failed increment the iterator equals `end`, and
    // the loop would otherwise finish as if the folder had been read completely.
    it.increment(error);
    if (error) {
      ++result.failed_files;
      result.errors.push_back("读取目录项失败: " + errors::system_error_text(error));
      return;
    }
  }
}

Result<WorkspaceMigrationResult> migrate_workspace_files(const std::string& source, const std::string& target) {
  const std::string source_text = text::trim(source);
  const std::string target_text = text::trim(target);
  if (auto refused = nul_path_error(source_text)) return fail(*refused);
  if (auto refused = nul_path_error(target_text)) return fail(*refused);
  const fs::path source_dir(source_text);
  const fs::path target_dir(target_text);
  std::error_code error;
  // The source is checked before the target is created, so a mistyped source leaves no new folder
  // behind.
  if (source_text.empty() || !fs::is_directory(source_dir, error)) return fail(kSourceWorkspaceMissing);
  if (target_text.empty()) return fail(errors::system_error_text(std::make_error_code(std::errc::invalid_argument)));
  // canonical needs an existing path, hence the creation before resolving the target.
  fs::create_directories(target_dir, error);
  if (error) return fail(errors::system_error_text(error));
  const fs::path canonical_source = fs::canonical(source_dir, error);
  if (error) return fail(errors::system_error_text(error));
  const fs::path canonical_target = fs::canonical(target_dir, error);
  if (error) return fail(errors::system_error_text(error));
  // Compared in resolved form, so a target that reaches into the source through a link is noticed
  // too. With a target of assets/new inside the source, the walk of "assets" would run into the
  // folders it is creating.
  if (paths::path_relation_matches(canonical_target, canonical_source)) return fail(kTargetInsideSource);

  WorkspaceMigrationResult result;
  // The answer carries the trimmed paths as given, not the resolved ones used for the walk.
  result.source_workspace_dir = source_text;
  result.target_workspace_dir = target_text;
  // The resolved folders are the ones walked, so a link swapped in for either root changes nothing.
  for (const char* part : {"assets", "logs"}) {
    // A workspace without one of these folders is normal: it adds nothing to the counts, and no
    // empty folder is made in the target.
    if (fs::exists(canonical_source / part, error)) {
      copy_dir_contents(canonical_source / part, canonical_target / part, result);
    }
  }
  return result;
}

}  // namespace merx::files
