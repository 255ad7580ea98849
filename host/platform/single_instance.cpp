/*
 * Lets one process per user and data folder be the running instance and lets later starts ask it
 * to come forward. An exclusive lock on a file beside the socket decides who runs; the socket only
 * carries the request. user_runtime_dir and instance_socket_path give the path, and acquire either
 * takes the lock or returns a claim without one. A start that lost calls request_activation, which
 * sends one text line and waits for the reply. On the receiving end, parse_activation_request
 * reads that line and peer_user_id names the user who connected.
 */
#include "platform/single_instance.hpp"

#include "core/app_paths.hpp"
#include "core/unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace merx::platform {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string errno_text(int error) { return std::generic_category().message(error); }

// lstat does not follow links, so a symbolic link to a folder fails the check even when its target
// belongs to this user. The caller can read the mode from info afterwards.
bool owned_folder(const fs::path& dir, struct stat& info) {
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// FNV-1a: a short, stable name part; it separates data folders, it guards nothing.
std::string short_hash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char ch : text) {
    hash ^= ch;
    hash *= 1099511628211ull;
  }
  static const char* hex = "0123456789abcdef";
  std::string out(16, '0');
  // Digits are written from the right, lowest four bits first, so leading zeros stay and the
  // result has 16 characters whatever the hash.
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = hex[hash & 0xF];
  return out;
}

Result<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& native = path.native();
  // The comparison leaves room for the closing NUL: with Linux's 108-byte sun_path, the longest
  // path accepted is 107 bytes. Refusing is better than cutting, which would name another socket.
  if (native.size() >= sizeof(address.sun_path)) return fail("the socket path is too long: " + native);
  std::memcpy(address.sun_path, native.c_str(), native.size() + 1);
  return address;
}

constexpr std::string_view kActivateWord = "activate";
constexpr std::size_t kMaxStartupId = 200;

// Startup ids are sent on as they are, so only plain tokens pass: printable, no blank, no quote or backslash.
bool plain_token(std::string_view text) {
  if (text.empty() || text.size() > kMaxStartupId) return false;
  for (const char ch : text) {
    // Bytes above 0x7F fail whether char is signed or not: they are either negative, so below the
    // blank, or greater than '~'.
    if (ch <= ' ' || ch > '~' || ch == '"' || ch == '\\') return false;
  }
  return true;
}

}  // namespace

Result<fs::path> user_runtime_dir() {
  struct stat info {};
  // A relative or unset value is passed over, and the private folder below is used instead.
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    // A folder inherited from another user (a root shell started with su) is not ours to use.
    if (owned_folder(xdg, info)) return fs::path(xdg);
  }
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  const fs::path dir = base / ("merx-runtime-" + std::to_string(::geteuid()));
  // An existing folder is fine at this point, since earlier runs leave it behind; the checks that
  // follow decide whether it can be used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return fail("cannot create the runtime folder " + dir.string() + ": " + errno_text(errno));
  }
  // Anyone may create names in the temporary folder: only a real folder of this user is trusted.
  if (!owned_folder(dir, info)) return fail("the runtime folder " + dir.string() + " is not a folder of this user");
  // Any right for group or others triggers the change: 0755 & 077 is 055, while 0700 gives 0 and
  // is left alone.
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return fail("cannot make the runtime folder " + dir.string() + " private: " + errno_text(errno));
  }
  return dir;
}

fs::path instance_socket_path(const fs::path& runtime_dir, const std::optional<fs::path>& app_data_dir) {
  std::string name = store::kBundleIdentifier;
  // The suffix has a fixed 17 characters, so a long data path does not use up the limited socket
  // path. Without a data folder the plain name is used.
  if (app_data_dir) name += "-" + short_hash(app_data_dir->string());
  return runtime_dir / (name + ".socket");
}

InstanceClaim::InstanceClaim(fs::path socket_path, int lock_fd)
    : socket_path_(std::move(socket_path)), lock_fd_(lock_fd) {}

InstanceClaim::InstanceClaim(InstanceClaim&& other) noexcept
    : socket_path_(std::move(other.socket_path_)), lock_fd_(other.lock_fd_) {
  // The emptied claim must not own the lock any more, or its destructor would remove the socket
  // and close the descriptor under the new owner.
  other.lock_fd_ = -1;
}

InstanceClaim& InstanceClaim::operator=(InstanceClaim&& other) noexcept {
  // Without this check, assigning a claim to itself would close the very lock it is meant to keep.
  if (this != &other) {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    socket_path_ = std::move(other.socket_path_);
    lock_fd_ = other.lock_fd_;
    other.lock_fd_ = -1;
  }
  return *this;
}

InstanceClaim::~InstanceClaim() {
  // The socket name goes while the lock is still held. In the other order a new instance could
  // take the lock and start listening in between, and its socket would be removed. The lock file
  // stays, so that later starts lock the same file.
  if (lock_fd_ >= 0) {
    // Listening ends with the process; the name goes with the lock so the next start finds nothing stale.
    ::unlink(socket_path_.c_str());
    ::close(lock_fd_);
  }
}

Result<InstanceClaim> InstanceClaim::acquire(const fs::path& socket_path) {
  fs::path lock_path = socket_path;
  // Both files share folder and stem: "name.socket" is guarded by "name.lock".
  lock_path.replace_extension(".lock");
  // Close-on-exec: a helper process started later must not keep the lock alive after this process ends.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return fail("cannot open the instance lock " + lock_path.string() + ": " + errno_text(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    // Another process holds the lock. This is a normal result, not a failure: the claim carries -1
    // and its destructor touches neither socket nor lock.
    if (error == EWOULDBLOCK) return InstanceClaim(socket_path, -1);
    return fail("cannot lock " + lock_path.string() + ": " + errno_text(error));
  }
  // Owning the descriptor from here on releases the lock on the failing returns below as well.
  InstanceClaim claim(socket_path, fd);
  // Whoever held the lock before is gone; a socket it left behind answers nobody and would block listening.
  struct stat info {};
  if (::lstat(socket_path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      return fail("a folder stands where the instance socket belongs: " + socket_path.string());
    if (::unlink(socket_path.c_str()) != 0) {
      return fail("cannot remove the stale socket " + socket_path.string() + ": " + errno_text(errno));
    }
  }
  return claim;
}

std::string activation_request(const std::optional<std::string>& startup_id) {
  std::string line(kActivateWord);
  // An id that is not a plain token is left out and the activation is still sent: "abc" gives
  // "activate abc\n", "a b" gives "activate\n".
  if (startup_id && plain_token(*startup_id)) line += " " + *startup_id;
  return line + "\n";
}

// Nothing means the line is refused, an empty string means a request without an id. "activate
// abc\n" yields "abc"; "activate \n" is refused because its id is empty, and "activated\n" because
// a blank must follow the word.
std::optional<std::string> parse_activation_request(std::string_view line) {
  if (line.empty() || line.back() != '\n') return std::nullopt;
  line.remove_suffix(1);
  if (line == kActivateWord) return std::string();
  if (line.substr(0, kActivateWord.size() + 1) != std::string(kActivateWord) + " ") return std::nullopt;
  const std::string_view id = line.substr(kActivateWord.size() + 1);
  if (!plain_token(id)) return std::nullopt;
  return std::string(id);
}

Status request_activation(const fs::path& socket_path, std::chrono::milliseconds timeout,
                          const std::optional<std::string>& startup_id) {
  auto address = socket_address(socket_path);
  if (!address) return fail(address.error());
  // One deadline is shared by the connection attempts and the wait for the reply, so slow
  // connecting leaves less time for the answer.
  const auto deadline = Clock::now() + timeout;

  int connected = -1;
  while (connected < 0) {
    // Each attempt gets a new socket, since the state of one whose connect failed is not specified
    // by POSIX.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("cannot create a socket: " + errno_text(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) == 0) {
      connected = fd;
      break;
    }
    const int error = errno;
    ::close(fd);
    // The running instance holds the lock but may not be listening yet.
    const bool not_yet = error == ENOENT || error == ECONNREFUSED || error == EAGAIN;
    // Checked after the attempt, so even a zero timeout tries once. Other errors, such as a
    // refused permission, end the loop at once.
    if (!not_yet || Clock::now() >= deadline) {
      return fail("the running instance does not answer on " + socket_path.string() + ": " + errno_text(error));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  UniqueFd socket(connected);

  const std::string request = activation_request(startup_id);
  std::string_view pending = request;
  while (!pending.empty()) {
    // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the process.
    const ssize_t sent = ::send(socket.get(), pending.data(), pending.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return fail("cannot reach the running instance: " + errno_text(errno));
    }
    pending.remove_prefix(static_cast<std::size_t>(sent));
  }

  std::string reply;
  // Stops at a newline or once 64 bytes are in, so a peer that keeps talking cannot make the reply
  // grow without end.
  while (reply.find('\n') == std::string::npos && reply.size() < 64) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A negative timeout would make poll wait forever, so it must not get that far.
    if (left <= 0) return fail("the running instance did not answer in time");
    pollfd waiting{socket.get(), POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return fail("cannot wait for the running instance: " + errno_text(errno));
    // A timeout or an interrupted wait goes back to the deadline check, which ends the loop when
    // time is up.
    if (ready <= 0) continue;
    char buffer[64];
    const ssize_t got = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    // The peer closed or the read failed; whatever came so far is judged below.
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  // The whole reply has to match, so a cut-off answer or extra text counts as a refusal.
  if (reply != kActivateReply) return fail("the running instance refused the request");
  return {};
}

std::optional<unsigned> peer_user_id(int socket_fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  // The kernel supplies these credentials, recorded when the connection was made, so the peer
  // cannot simply state another user id in its message.
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return static_cast<unsigned>(credentials.uid);
}

}  // namespace merx::platform
