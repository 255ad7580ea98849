#pragma once

#include "core/json.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace merx::files {

inline constexpr const char* kNoUniqueAssetName = "无法创建唯一的资产文件名，请更换文件名或清理目标目录。";
inline constexpr const char* kInvalidDataUrl = "无效 data URL。";
inline constexpr const char* kDataDecodeFailed = "文件数据解码失败：";
inline constexpr const char* kRemoteDownloadFailed = "远程图片下载失败：HTTP ";
inline constexpr const char* kDefaultContentType = "application/octet-stream";

struct SavedAsset {
  std::filesystem::path file_path;
  std::uint64_t bytes = 0;
  std::string content_type;

  Json to_json() const;
};

// The error text for a path argument that carries a NUL byte, or nothing. The platform's calls would stop
// reading such a path at the NUL and act on a different path, so it is refused before anything is done.
std::optional<std::string> nul_path_error(std::string_view path);

// A file being written under a temporary name in its final folder. Nothing appears under the final name
// until commit: a failure part-way leaves no half-written asset behind (the destructor removes the
// temporary file).
class StagedFile {
 public:
  // Failures read file code + `create_context` (making the file) or `write_context` (writing, renaming).
  static Result<StagedFile> create(const std::filesystem::path& folder,
                                   std::string_view create_context = "创建资产文件",
                                   std::string_view write_context = "写入资产文件");
  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  Status write(const void* data, std::size_t size);
  std::uint64_t size() const { return written_; }
  // Gives the file `wanted`'s name, or the first free numbered name (stem-1.ext … stem-999.ext). An existing
  // file is never replaced: each name is claimed by an exclusive create before the rename lands on it.
  Result<std::filesystem::path> commit_unique(const std::filesystem::path& wanted);
  // Gives the file the name `target`, replacing what is there (an export the user placed with the dialog).
  Status commit_replacing(const std::filesystem::path& target);

 private:
  StagedFile(int fd, std::filesystem::path path, std::string_view create_context, std::string_view write_context)
      : fd_(fd), path_(std::move(path)), create_context_(create_context), write_context_(write_context) {}
  Status finish();
  int fd_ = -1;
  std::filesystem::path path_;
  std::string create_context_;
  std::string write_context_;
  std::uint64_t written_ = 0;
  bool committed_ = false;
};

// Creates `path` new with `bytes`, or the first free numbered name beside it. Answers the path written.
Result<std::filesystem::path> write_unique_binary_asset(const std::filesystem::path& path,
                                                        const std::vector<std::uint8_t>& bytes);

// workspace/"assets"/sanitised sub-folder, created with its parents.
Result<std::filesystem::path> asset_folder(const std::optional<std::string>& workspace_dir, std::string_view subdir);

Result<SavedAsset> save_binary_asset(const std::string& default_filename, const std::string& subdir,
                                     const std::string& content_type, const std::vector<std::uint8_t>& bytes,
                                     const std::optional<std::string>& workspace_dir);

struct DownloadOptions {
  long timeout_ms = 120'000;
};

// GET over http or https only (redirects included), then saved as save_binary_asset does. The body goes to a
// temporary file as it arrives; nothing is written unless the download succeeded completely.
Result<SavedAsset> download_remote_asset(const std::string& url, const std::string& default_filename,
                                         const std::string& subdir, const std::optional<std::string>& workspace_dir,
                                         const DownloadOptions& options = {});

// Standard Base64 with padding; the failure is the decoder's message.
Result<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// `extension` trimmed, leading dots removed, at most 12 characters, ASCII lower case.
std::string normalized_extension(std::string_view extension);

// The bytes of a data address (everything after its first comma, Base64).
Result<std::vector<std::uint8_t>> data_url_bytes(std::string_view data_url);

// Writes an export to the path the user chose, adding the normalised extension when the path has none.
// Answers the path written.
Result<std::filesystem::path> write_export_file(std::filesystem::path chosen, std::string_view extension,
                                                const std::vector<std::uint8_t>& bytes);

}  // namespace merx::files
