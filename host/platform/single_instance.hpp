#pragma once

#include "core/result.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace merx::platform {

// One running instance per data folder. The instance that holds an exclusive lock on a file in the user's
// runtime folder is the running one; the kernel drops the lock with the process, so a crash never leaves a
// start blocked. The running instance listens on a local socket beside the lock, through which a later start
// asks it to bring its main window to the front before that later start exits.

// A later start writes one line: "activate", then a blank and the launcher's startup id when it has one
// (so the running instance can end the launch feedback). The running instance answers kActivateReply once
// its window is in front.
inline constexpr std::string_view kActivateReply = "ok\n";

// The request line for a startup id; an id that is not one plain printable token is left out.
std::string activation_request(const std::optional<std::string>& startup_id);
// Reads a request line back: nothing when it is no activation request, else the startup id ("" for none).
std::optional<std::string> parse_activation_request(std::string_view line);

// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute folder owned by this user, otherwise
// a private folder (mode 0700, owned by this user) under the system's temporary folder.
Result<std::filesystem::path> user_runtime_dir();

// The socket of the instance that uses this data folder (nothing: the data folder is unknown), inside
// `runtime_dir`. Two data folders give two sockets, so two instances never share a database or web profile.
std::filesystem::path instance_socket_path(const std::filesystem::path& runtime_dir,
                                           const std::optional<std::filesystem::path>& app_data_dir);

// The outcome of trying to become the running instance.
class InstanceClaim {
 public:
  InstanceClaim(InstanceClaim&& other) noexcept;
  InstanceClaim& operator=(InstanceClaim&& other) noexcept;
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  ~InstanceClaim();

  // Takes the lock that belongs to `socket_path`. When it is taken, a socket file left by an instance that
  // ended without removing it is removed, so the caller can listen on the path. When another process holds
  // the lock, the claim answers `primary() == false`.
  static Result<InstanceClaim> acquire(const std::filesystem::path& socket_path);

  bool primary() const { return lock_fd_ >= 0; }
  const std::filesystem::path& socket_path() const { return socket_path_; }

 private:
  InstanceClaim(std::filesystem::path socket_path, int lock_fd);

  std::filesystem::path socket_path_;
  int lock_fd_ = -1;
};

// Asks the running instance behind `socket_path` to bring its main window to the front and waits for its
// answer. The instance may still be starting, so refused or missing sockets are retried until the deadline.
Status request_activation(const std::filesystem::path& socket_path, std::chrono::milliseconds timeout,
                          const std::optional<std::string>& startup_id = std::nullopt);

// The user id at the other end of a connected local socket; nothing when the system cannot say.
std::optional<unsigned> peer_user_id(int socket_fd);

}  // namespace merx::platform
