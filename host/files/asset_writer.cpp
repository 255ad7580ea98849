/*
 * Puts bytes on disk so that content reaches its final name only once it is complete, and turns
 * Base64 data URLs into bytes. StagedFile carries the work: create opens a temporary file in the
 * destination folder, write appends to it, and one of the two commits closes and renames it.
 * Assets go through commit_unique, which steps aside for existing names, while exports go through
 * commit_replacing. A download writes through a body sink while the transfer runs and commits
 * after its status has been checked. A StagedFile dropped before its commit takes its temporary
 * file with it.
 */
#include "files/asset_writer.hpp"

#include "core/app_paths.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "files/file_names.hpp"
#include "net/http_client.hpp"
#include "providers/http_relay.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace merx::files {
namespace fs = std::filesystem;

namespace {

// Call this straight after the failed call, since a later library or system call may overwrite
// errno.
std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// The random seed tells runs apart and the counter, 1 on the first call, tells names within a
// process apart. The process id is mixed in on each call, so a forked child that inherited seed
// and counter still makes other names.
std::string temporary_name() {
  static std::atomic<std::uint64_t> counter{0};
  static const std::uint64_t seed = std::random_device{}();
  char name[48];
  std::snprintf(name, sizeof name, ".merx-%016llx-%llu.part",
                static_cast<unsigned long long>(seed ^ static_cast<std::uint64_t>(getpid())),
                static_cast<unsigned long long>(++counter));
  return name;
}

// The numbered candidates for a wanted name: the name itself, then stem-1.ext … stem-999.ext.
fs::path candidate(const fs::path& folder, const std::string& stem, const std::optional<std::string>& extension,
                   int n) {
  std::string name = stem + "-" + std::to_string(n);
  if (extension) name += "." + *extension;
  return folder / name;
}

}  // namespace

Json SavedAsset::to_json() const {
  return Json{{"filePath", paths::to_text(file_path)}, {"bytes", bytes}, {"contentType", content_type}};
}

std::optional<std::string> nul_path_error(std::string_view path) {
  if (path.find('\0') == std::string_view::npos) return std::nullopt;
  return errors::file_io_error_message("读取路径", std::make_error_code(std::errc::invalid_argument), "路径包含空字符");
}

// ---------------------------------------------------------------------------------------------------------

Result<StagedFile> StagedFile::create(const fs::path& folder, std::string_view create_context,
                                      std::string_view write_context) {
  // Only a taken name is worth another try. Other errors, such as a missing folder, would come
  // back the same and end the loop at once; sixteen taken names in a row give file_exists.
  for (int attempt = 0; attempt < 16; ++attempt) {
    fs::path path = folder / temporary_name();
    // O_EXCL refuses a name that exists, even as a link, so the file is new and this object may
    // later unlink it. The process mask narrows 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return StagedFile(fd, std::move(path), create_context, write_context);
    if (errno != EEXIST) return fail(errors::file_io_error_message(create_context, last_error()));
  }
  return fail(errors::file_io_error_message(create_context, std::make_error_code(std::errc::file_exists)));
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      create_context_(std::move(other.create_context_)),
      write_context_(std::move(other.write_context_)),
      written_(other.written_),
      committed_(other.committed_) {
  // The source must end up owning nothing: without these two lines its destructor would close the
  // descriptor and unlink the file that now belong to the new object.
  other.fd_ = -1;
  other.committed_ = true;
}

// Also the clean-up for each failed path: an early return in a caller drops the object, and
// committed_ is still false, so the temporary file goes.
StagedFile::~StagedFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !path_.empty()) ::unlink(path_.c_str());
}

// The kernel may take fewer bytes than offered, so the loop moves on by what was taken and repeats
// after an interrupted call. Must not be called after a commit, because finish has given up the
// descriptor by then.
Status StagedFile::write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errors::file_io_error_message(write_context_, last_error()));
    bytes += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
  return {};
}

// Closing comes before the rename because close can report a write error that was held back; such
// a file must not get its final name. A second call finds fd_ at -1 and succeeds.
Status StagedFile::finish() {
  if (fd_ < 0) return {};
  const int fd = fd_;
  // Cleared before the close, because even a failed close may have released the number, and the
  // destructor would then close a descriptor opened elsewhere.
  fd_ = -1;
  if (::close(fd) != 0) return fail(errors::file_io_error_message(write_context_, last_error()));
  return {};
}

Result<fs::path> StagedFile::commit_unique(const fs::path& wanted) {
  if (auto closed = finish(); !closed) return fail(closed.error());
  const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
  const std::string stem_text = wanted.stem().string();
  // The stem serves only the numbered names; the first try uses `wanted` as given. An empty or
  // non-UTF-8 stem becomes "asset", giving asset-1, asset-2 and so on.
  const std::string stem = stem_text.empty() || !text::is_valid_utf8(stem_text) ? "asset" : stem_text;
  std::optional<std::string> extension;
  if (wanted.has_extension()) {
    // The dot is cut off here and put back by candidate: photo.png gives stem "photo" and
    // extension "png", so n = 2 yields photo-2.png.
    const std::string ext = wanted.extension().string().substr(1);
    if (text::is_valid_utf8(ext)) extension = ext;
  }
  for (int n = 0; n <= 999; ++n) {
    const fs::path target = n == 0 ? wanted : candidate(folder, stem, extension, n);
    const int claim = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (claim < 0) {
      // Taken by an earlier file or by another writer that claimed it first; both cases move on to
      // the next number.
      if (errno == EEXIST) continue;
      return fail(errors::file_io_error_message(create_context_, last_error()));
    }
    ::close(claim);
    // The claimed (empty) name is ours alone; the rename replaces only our own placeholder.
    if (::rename(path_.c_str(), target.c_str()) != 0) {
      // Kept before the unlink below, which may change errno. The empty placeholder has to go, or
      // it would remain as an asset without content.
      const std::error_code error = last_error();
      ::unlink(target.c_str());
      return fail(errors::file_io_error_message(write_context_, error));
    }
    committed_ = true;
    return target;
  }
  return fail(kNoUniqueAssetName);
}

// A rename within one folder swaps the old file for the new one in a single step, so a failure
// leaves the old file as it was.
Status StagedFile::commit_replacing(const fs::path& target) {
  if (auto closed = finish(); !closed) return closed;
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    return fail(errors::file_io_error_message(write_context_, last_error()));
  }
  committed_ = true;
  return {};
}

// ---------------------------------------------------------------------------------------------------------

Result<fs::path> write_unique_binary_asset(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  // Staging beside the target keeps the later rename on one file system; rename cannot move a file
  // across two. A bare file name has no parent, hence ".".
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  auto staged = StagedFile::create(folder);
  if (!staged) return fail(staged.error());
  if (auto written = staged->write(bytes.data(), bytes.size()); !written) return fail(written.error());
  return staged->commit_unique(path);
}

// The NUL test comes first, before the workspace is resolved or a folder is made. Folders that
// already exist are no error, so repeated calls with the same arguments are fine.
Result<fs::path> asset_folder(const std::optional<std::string>& workspace_dir, std::string_view subdir) {
  if (workspace_dir) {
    if (auto refused = nul_path_error(*workspace_dir)) return fail(*refused);
  }
  auto workspace = store::resolve_workspace_dir(workspace_dir);
  if (!workspace) return fail(workspace.error());
  const std::string segment = sanitize_path_segment(subdir);
  fs::path folder = workspace->path / "assets";
  // The sanitised segment holds no dot or slash, so it cannot climb out of "assets". When nothing
  // is left of it, the asset goes into "assets" itself.
  if (!segment.empty()) folder /= segment;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail(errors::file_io_error_message("创建资产目录", error));
  return folder;
}

Result<SavedAsset> save_binary_asset(const std::string& default_filename, const std::string& subdir,
                                     const std::string& content_type, const std::vector<std::uint8_t>& bytes,
                                     const std::optional<std::string>& workspace_dir) {
  // Joining an absolute path with `/` would discard the folder; with its separators replaced, the
  // name stays a single entry below it.
  const std::string name = sanitize_filename(default_filename);
  auto folder = asset_folder(workspace_dir, subdir);
  if (!folder) return fail(folder.error());
  auto written = write_unique_binary_asset(*folder / name, bytes);
  if (!written) return fail(written.error());
  return SavedAsset{std::move(written).value(), bytes.size(), content_type};
}

// ---------------------------------------------------------------------------------------------------------

namespace {

struct Download {
  // Where the body goes; made on the first byte of a successful answer, so a failed one writes nothing.
  std::function<Result<fs::path>()> folder;
  std::optional<StagedFile> staged;
  // The body sink can answer only true or false, so the text of a disk or folder error waits here
  // until the transfer has returned.
  std::optional<std::string> local_error;
};

bool successful_status(long status) { return status >= 200 && status <= 299; }

// Runs for each piece of the body, but only the first call makes the folder and the temporary
// file; later calls return at once.
Status ensure_staged(Download& download) {
  if (download.staged) return {};
  auto folder = download.folder();
  if (!folder) return fail(folder.error());
  auto staged = StagedFile::create(*folder);
  if (!staged) return fail(staged.error());
  download.staged.emplace(std::move(staged).value());
  return {};
}

// Takes a piece of the body: written when the answer succeeded, read and dropped when it is an error page.
bool store_body(Download& download, long status, std::string_view piece) {
  if (!successful_status(status)) return true;
  if (auto staged = ensure_staged(download); !staged) {
    download.local_error = staged.error();
    return false;
  }
  if (auto written = download.staged->write(piece.data(), piece.size()); !written) {
    download.local_error = written.error();
    return false;
  }
  return true;
}

}  // namespace

Result<SavedAsset> download_remote_asset(const std::string& url, const std::string& default_filename,
                                         const std::string& subdir, const std::optional<std::string>& workspace_dir,
                                         const DownloadOptions& options) {
  using providers::provider_transport_error;
  using providers::TransportFailure;
  // curl takes the address as a C string and would stop at the NUL, requesting a different address
  // than the one given.
  if (url.find('\0') != std::string::npos) {
    return fail(provider_transport_error(TransportFailure::Other, curl_easy_strerror(CURLE_URL_MALFORMAT), ""));
  }
  if (workspace_dir) {
    if (auto refused = nul_path_error(*workspace_dir)) return fail(*refused);
  }
  auto client = net::HttpClient::open(url, std::chrono::milliseconds(options.timeout_ms));
  if (!client) return fail(provider_transport_error(TransportFailure::Other, client.error(), url));
  Download download;
  // This lambda and the sink below hold references to the arguments and locals here, so they may
  // run only while this function does.
  download.folder = [&] { return asset_folder(workspace_dir, subdir); };
  net::HttpClient& http = *client;
  http.set_body_sink([&](std::string_view piece) { return store_body(download, http.status(), piece); });
  curl_easy_setopt(http.handle(), CURLOPT_HTTPGET, 1L);

  const auto failure = http.perform();
  // Checked before the transfer's own failure: when store_body has stopped the transfer, the disk
  // error is the cause and the more useful message.
  if (download.local_error) return fail(*download.local_error);
  if (failure) return fail(providers::provider_transport_error(*failure));
  const long status = http.status();
  if (!successful_status(status)) return fail(kRemoteDownloadFailed + std::to_string(status));
  if (auto staged = ensure_staged(download); !staged) return fail(staged.error());  // an empty body

  auto folder = asset_folder(workspace_dir, subdir);
  if (!folder) return fail(folder.error());
  const std::uint64_t size = download.staged->size();
  auto written = download.staged->commit_unique(*folder / sanitize_filename(default_filename));
  if (!written) return fail(written.error());
  // The type of the last answer, when its value passes the header check.
  return SavedAsset{std::move(written).value(), size,
                    http.headers().last("content-type").value_or(kDefaultContentType)};
}

// ---------------------------------------------------------------------------------------------------------

Result<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  auto value_of = [](char ch) -> int {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
  };
  // Padding is required, so "QQ" is refused here while "QQ==" passes.
  if (text.size() % 4 != 0) return fail("Invalid input length");
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') ++padding;
  if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t group = 0;
    const bool last = i + 4 == text.size();
    for (std::size_t j = 0; j < 4; ++j) {
      const char ch = text[i + j];
      // Padding counts only at the very end. In "ab=c" padding is 1, so only position 3 may be
      // "="; the one at position 2 is reported as an invalid symbol.
      if (ch == '=' && last && j >= 4 - padding) {
        group <<= 6;
        continue;
      }
      const int value = value_of(ch);
      if (value < 0) {
        return fail("Invalid symbol " + std::to_string(static_cast<unsigned char>(ch)) + ", offset " +
                    std::to_string(i + j) + ".");
      }
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    const std::size_t produced = last ? 3 - padding : 3;
    // Bits that reach no output byte must be zero, so each byte sequence has one spelling. "QQ=="
    // gives the group 0x410000 and the byte 0x41; "QR==" gives 0x411000, whose low 16 bits are not
    // zero, and fails with symbol 82 at offset 1.
    if (last && padding > 0 && (group & (padding == 1 ? 0xFFu : 0xFFFFu)) != 0) {
      return fail("Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[i + 3 - padding])) +
                  ", offset " + std::to_string(i + 3 - padding) + ".");
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (produced > 1) out.push_back(static_cast<std::uint8_t>((group >> 8) & 0xFF));
    if (produced > 2) out.push_back(static_cast<std::uint8_t>(group & 0xFF));
  }
  return out;
}

// For example, " ..PNG " becomes "png". Blanks go first, since they would hide the leading dots.
// An extension of dots alone becomes empty.
std::string normalized_extension(std::string_view extension) {
  std::string trimmed = text::trim(extension);
  std::size_t start = 0;
  while (start < trimmed.size() && trimmed[start] == '.') ++start;
  std::string rest = trimmed.substr(start);
  // At most 12 characters (not bytes).
  std::size_t pos = 0;
  // Each round takes one lead byte and the continuation bytes (10xxxxxx) after it, so the cut
  // never splits a character.
  for (int chars = 0; chars < 12 && pos < rest.size(); ++chars) {
    ++pos;
    while (pos < rest.size() && (static_cast<unsigned char>(rest[pos]) & 0xC0) == 0x80) ++pos;
  }
  return text::ascii_lower(rest.substr(0, pos));
}

// The part before the comma is not examined, so a payload that is not Base64 fails in the decoder.
// "data:image/png;base64,QUJD" gives the three bytes of "ABC".
Result<std::vector<std::uint8_t>> data_url_bytes(std::string_view data_url) {
  const std::size_t comma = data_url.find(',');
  if (comma == std::string_view::npos) return fail(kInvalidDataUrl);
  auto decoded = decode_base64(data_url.substr(comma + 1));
  if (!decoded) return fail(std::string(kDataDecodeFailed) + decoded.error());
  return decoded;
}

Result<fs::path> write_export_file(fs::path chosen, std::string_view extension,
                                   const std::vector<std::uint8_t>& bytes) {
  if (!chosen.has_extension()) {
    // An extension the user typed wins. Otherwise "report" with "PDF" becomes report.pdf, and an
    // extension that normalises to nothing leaves the name without one.
    const std::string normalized = normalized_extension(extension);
    if (!normalized.empty()) chosen += "." + normalized;
  }
  const fs::path folder = chosen.has_parent_path() ? chosen.parent_path() : fs::path(".");
  auto staged = StagedFile::create(folder, "保存导出文件", "保存导出文件");
  if (!staged) return fail(staged.error());
  if (auto written = staged->write(bytes.data(), bytes.size()); !written) return fail(written.error());
  if (auto committed = staged->commit_replacing(chosen); !committed) return fail(committed.error());
  return chosen;
}

}  // namespace merx::files
