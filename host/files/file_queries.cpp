/*
 * Answers questions about files on disk and deletes single files within allowed folders. The
 * search lower-cases the wanted names, then walks the tree recursively, sharing one map of results
 * that also tells it when to stop. Deletion resolves the path and both allowed roots, compares
 * them, and only then hands root and relative path to unlink_confined. That helper walks down
 * again by directory descriptors instead of trusting the path text a second time.
 */
#include "files/file_queries.hpp"

#include "core/app_paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/unique_fd.hpp"
#include "files/asset_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace merx::files {
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kDefaultSearchDepth = 8;
constexpr std::int64_t kMaxSearchDepth = 12;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Removes `relative` (a path inside `root`) without following links in any of its parts.
Status unlink_confined(const fs::path& root, const fs::path& relative) {
  // O_PATH gives a handle that serves only as a starting point for the *at calls, so the folder
  // need not be readable.
  UniqueFd dir(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return fail(errors::file_io_error_message("删除本地文件", last_error()));
  std::vector<std::string> parts;
  // `relative` must hold no "..", which openat would follow upwards; the caller passes the
  // remainder of a canonical path, which has none.
  for (const auto& part : relative) {
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  if (parts.empty()) {
    return fail(errors::file_io_error_message("删除本地文件", std::make_error_code(std::errc::is_a_directory)));
  }
  // Opens each folder from the one before and stops short of the last part: for assets/img/a.png
  // it opens assets, then img. O_NOFOLLOW makes a link in any of these places an error.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    UniqueFd next(::openat(dir.get(), parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return fail(errors::file_io_error_message("删除本地文件", last_error()));
    dir = std::move(next);
  }
  struct stat info {};
  // Looks at the entry itself, so a link put in the file's place shows up as a link and is refused
  // below.
  if (::fstatat(dir.get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(errors::file_io_error_message("删除本地文件", last_error()));
  }
  if (!S_ISREG(info.st_mode)) return fail(kOnlyFilesDeletable);
  // unlinkat with flag 0 removes no directory and does not follow a link in the last part.
  if (::unlinkat(dir.get(), parts.back().c_str(), 0) != 0) {
    return fail(errors::file_io_error_message("删除本地文件", last_error()));
  }
  return {};
}

}  // namespace

bool file_exists(const std::string& path) {
  // The NUL test matters because the system call would stop there and examine a shorter path.
  if (text::trim(path).empty() || paths::has_nul(path)) return false;
  std::error_code error;
  return fs::is_regular_file(fs::path(path), error);
}

// `wanted` must already hold lower-cased names, as keys are compared in that form. Only wanted
// names enter `found`, so equal sizes mean that all are found and every level of the recursion
// stops. Folders that cannot be opened are passed over without an error.
void find_files_by_names_in_dir(const fs::path& folder, const std::set<std::string>& wanted, std::int64_t depth,
                                std::map<std::string, std::string>& found) {
  if (depth <= 0 || found.size() >= wanted.size()) return;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (const fs::directory_iterator end; it != end && found.size() < wanted.size(); it.increment(error)) {
    if (error) return;
    const fs::directory_entry& entry = *it;
    std::error_code type_error;
    // This test follows links, so a link to a parent folder is entered too; the shrinking depth
    // ends such a loop.
    if (entry.is_directory(type_error)) {
      find_files_by_names_in_dir(entry.path(), wanted, depth - 1, found);
    } else if (!type_error && entry.is_regular_file(type_error)) {
      const std::string name = entry.path().filename().string();
      if (!text::is_valid_utf8(name)) continue;
      const std::string key = text::unicode_lower(name);
      // The first match stays. Directory order is not defined, so which of two files with the same
      // name wins may vary.
      if (wanted.count(key) != 0 && found.count(key) == 0) found.emplace(key, paths::to_text(entry.path()));
    }
  }
}

Result<Json> find_files_by_names(const std::string& root_dir, const std::vector<std::string>& file_names,
                                 std::optional<std::int64_t> max_depth) {
  const std::string trimmed = text::trim(root_dir);
  if (trimmed.find('\0') != std::string::npos) return fail(kSearchRootMissing);
  std::error_code error;
  if (!fs::is_directory(fs::path(trimmed), error)) return fail(kSearchRootMissing);
  std::set<std::string> wanted;
  for (const auto& name : file_names) {
    // Trimming and lower-casing merge duplicates: "A.png" and " a.png" become one key, and the
    // answer uses that key, not the name as sent.
    std::string key = text::unicode_lower(text::trim(name));
    if (!key.empty()) wanted.insert(std::move(key));
  }
  Json answer = Json::object();
  if (wanted.empty()) return answer;
  // A request for 20 levels gets 12; zero or a negative number searches nothing and gives an empty
  // object.
  const std::int64_t depth = max_depth ? std::min(*max_depth, kMaxSearchDepth) : kDefaultSearchDepth;
  std::map<std::string, std::string> found;
  find_files_by_names_in_dir(fs::path(trimmed), wanted, depth, found);
  for (auto& [name, path] : found) answer[name] = path;
  return answer;
}

Result<bool> delete_local_file(const std::string& path, const std::optional<std::string>& workspace_dir) {
  if (auto refused = nul_path_error(path)) return fail(*refused);
  if (workspace_dir) {
    if (auto refused = nul_path_error(*workspace_dir)) return fail(*refused);
  }
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(path), error);
  if (error || !fs::exists(status)) return false;
  if (!fs::is_regular_file(status)) return fail(kOnlyFilesDeletable);

  // Both sides of the later comparison are resolved, so neither ".." nor a link can make an
  // outside file look like an inside one. If `path` is a link, its target is deleted and the link
  // stays.
  const fs::path file = fs::canonical(fs::path(path), error);
  if (error) return fail(errors::system_error_text(error));
  auto app_data = store::resolved_app_data_dir();
  if (!app_data) return fail(app_data.error());
  auto workspace = store::resolve_workspace_dir(workspace_dir);
  if (!workspace) return fail(workspace.error());
  std::vector<fs::path> roots;
  for (const fs::path& folder : {*app_data, workspace->path}) {
    fs::path canonical = fs::canonical(folder, error);
    // A workspace that does not exist yet must not block deletion in the app data folder.
    if (error == std::errc::no_such_file_or_directory) continue;  // nothing can lie inside a missing folder
    if (error) return fail(errors::system_error_text(error));
    roots.push_back(std::move(canonical));
  }
  for (const auto& root : roots) {
    if (!paths::path_relation_matches(file, root)) continue;
    // Plain text arithmetic is enough because both paths are canonical: /ws/assets/a.png below /ws
    // gives assets/a.png.
    if (auto removed = unlink_confined(root, file.lexically_relative(root)); !removed) return fail(removed.error());
    return true;
  }
  return fail(kRefuseOutsideDelete);
}

}  // namespace merx::files
