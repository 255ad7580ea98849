/*
 * Exercises the pieces that keep one running instance per data folder. A start picks a runtime
 * folder, derives a socket path from the data folder and tries to claim it; a start that is not
 * primary asks the running one to come forward over that socket. Real sockets, a forked child and
 * a small server thread play the other side. The last tests cover the one-line request format and
 * the lookup of the peer's user.
 */
#include "platform/single_instance.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace merx {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempHome;

// A listening socket bound at `path`, closed without removing the file unless told otherwise.
int bind_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed above and one byte is left out of the copy, so the path stays
  // NUL-terminated even when it is cut to fit.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Binding creates the socket file and fails if the path already exists, so callers also use this
  // to show that a path is free.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool is_socket_file(const fs::path& path) {
  struct stat info {};
  // `lstat` looks at the entry itself, so a link pointing to a socket does not count as one.
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Serves one connection on `path` after `delay`: reads up to the first newline and answers `reply`
// (nothing at all when `reply` is empty, holding the connection for `hold`).
class OneShotServer {
 public:
  // The thread starts in the constructor and binds by itself, so a client may try to connect
  // before the socket exists. Clients in these tests therefore depend on the retrying in
  // `request_activation`.
  OneShotServer(fs::path path, std::string reply, std::chrono::milliseconds delay = 0ms,
                std::chrono::milliseconds hold = 0ms)
      : thread_([this, path = std::move(path), reply = std::move(reply), delay, hold] {
          std::this_thread::sleep_for(delay);
          const int listener = bind_socket(path);
          // If binding fails the thread ends with nothing received, and the client's own timeout
          // reports the failure.
          if (listener < 0) return;
          const int client = ::accept(listener, nullptr, nullptr);
          char ch = 0;
          // Reads byte by byte so as to stop exactly at the newline; the client may keep its side
          // open while it waits for the answer, so waiting for end of file could block.
          while (::read(client, &ch, 1) == 1) {
            received_ += ch;
            if (ch == '\n') break;
          }
          // Keeps the connection open in silence. Closing it at once would show the client an end
          // of file instead of a missing answer.
          if (reply.empty()) std::this_thread::sleep_for(hold);
          if (!reply.empty()) (void)!::write(client, reply.data(), reply.size());
          ::close(client);
          ::close(listener);
          ::unlink(path.c_str());
        }) {}
  ~OneShotServer() {
    // A joinable thread must be joined before it is destroyed, or the program terminates. Joining
    // here also means that the socket file is gone before the next block binds the same path.
    if (thread_.joinable()) thread_.join();
  }
  OneShotServer(const OneShotServer&) = delete;
  OneShotServer& operator=(const OneShotServer&) = delete;

  // What the client sent; valid once the server has finished.
  const std::string& received() {
    // Joining first makes the string complete and ends the thread's writes to it; the destructor
    // then finds nothing left to join.
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  std::string received_;
  // Declared after `received_` on purpose: members are built in this order, and the thread may
  // write to the string as soon as it starts.
  std::thread thread_;
};

TEST(PlatformSingleInstance, RuntimeFolderIsTheUsersOwn) {
  TempHome env;
  const fs::path xdg_runtime = env.root() / "run-user";
  fs::create_directories(xdg_runtime);
  const fs::path temp = env.root() / "tmp";
  fs::create_directories(temp);
  ScopedEnv tmpdir("TMPDIR", temp.string());
  // The fallback name carries the effective user id, so users sharing one temporary folder do not
  // collide.
  const fs::path fallback = temp / ("merx-runtime-" + std::to_string(::geteuid()));

  // A relative or missing folder is not an error; it leads to the same fallback as an unset
  // variable.
  const struct {
    const char* name;
    std::optional<std::string> xdg;
    fs::path expected;
  } cases[] = {
      {"an absolute XDG_RUNTIME_DIR of this user", xdg_runtime.string(), xdg_runtime},
      {"no XDG_RUNTIME_DIR", std::nullopt, fallback},
      {"a relative XDG_RUNTIME_DIR", std::string("run-user"), fallback},
      {"an XDG_RUNTIME_DIR that does not exist", (env.root() / "gone").string(), fallback},
  };
  for (const auto& c : cases) {
    // Set anew in each round and restored at its end, so one case does not leak into the next.
    ScopedEnv runtime("XDG_RUNTIME_DIR", c.xdg);
    auto dir = platform::user_runtime_dir();
    ASSERT_TRUE(dir.ok()) << c.name << ": " << dir.error();
    EXPECT_EQ(*dir, c.expected) << c.name;
  }

  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  {  // A private folder left readable by others is made private again.
    fs::permissions(fallback, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    ASSERT_TRUE(platform::user_runtime_dir().ok());
    // The folder was opened up to mode 0755 above and must be back at 0700 after the call; the
    // mask leaves out the special bits.
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  {  // Something planted under the fallback's name is not trusted.
    fs::remove_all(fallback);
    fs::create_directories(env.root() / "elsewhere");
    fs::create_directory_symlink(env.root() / "elsewhere", fallback);
    auto planted = platform::user_runtime_dir();
    // A link has to be refused although its target is a folder of this very user, because the
    // check concerns the entry itself.
    ASSERT_FALSE(planted.ok());
    EXPECT_NE(planted.error().find("not a folder of this user"), std::string::npos) << planted.error();
  }
}

TEST(PlatformSingleInstance, OneSocketPerDataFolder) {
  const fs::path run = "/run/user/1000";
  // The two data folders end in the same name, so the socket name must depend on the whole path
  // and not just on its last part.
  const auto first = platform::instance_socket_path(run, fs::path("/home/li/.local/share/com.merx.ecommerce-toolbox"));
  const auto again = platform::instance_socket_path(run, fs::path("/home/li/.local/share/com.merx.ecommerce-toolbox"));
  const auto other = platform::instance_socket_path(run, fs::path("/home/li/other/com.merx.ecommerce-toolbox"));
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_EQ(first.parent_path(), run);
  EXPECT_EQ(first.filename().string().rfind("com.merx.ecommerce-toolbox-", 0), 0u) << first;
  EXPECT_EQ(first.extension(), ".socket");
  // Without a data folder there is nothing to tell instances apart, so the name has no suffix.
  EXPECT_EQ(platform::instance_socket_path(run, std::nullopt), run / "com.merx.ecommerce-toolbox.socket");
}

TEST(PlatformSingleInstance, OnlyOneClaimHoldsTheLock) {
  TempHome env;
  const fs::path socket = env.root() / "app.socket";
  {
    auto first = platform::InstanceClaim::acquire(socket);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_TRUE(first->primary());
    auto second = platform::InstanceClaim::acquire(socket);
    ASSERT_TRUE(second.ok()) << second.error();
    // Failing to get the lock is not an error: `acquire` succeeds and says through `primary` that
    // another claim holds it.
    EXPECT_FALSE(second->primary());
    // The running instance listens; the later start must leave its socket alone.
    const int listener = bind_socket(socket);
    ASSERT_GE(listener, 0);
    auto third = platform::InstanceClaim::acquire(socket);
    ASSERT_TRUE(third.ok());
    EXPECT_FALSE(third->primary());
    // Removing a stale socket is allowed only to the lock's holder; otherwise a second start would
    // cut the running instance off from later requests.
    EXPECT_TRUE(is_socket_file(socket));
    ::close(listener);
  }
  // The instance ended normally: its socket went with it and the next start is the running one.
  EXPECT_FALSE(fs::exists(socket));
  // The block above has ended, so the first claim is destroyed and its lock released before this
  // attempt.
  auto next = platform::InstanceClaim::acquire(socket);
  ASSERT_TRUE(next.ok());
  EXPECT_TRUE(next->primary());
}

TEST(PlatformSingleInstance, SocketLeftByACrashIsRemoved) {
  TempHome env;
  const fs::path socket = env.root() / "app.socket";
  // A process that takes the lock, listens and dies without cleaning up.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto claim = platform::InstanceClaim::acquire(socket);
    // The child reports a failed setup with exit code 2, because a gtest assertion in the forked
    // process would not reach the parent's result.
    if (!claim.ok() || !claim->primary() || bind_socket(socket) < 0) ::_exit(2);
    ::_exit(0);  // no destructors: the lock is dropped by the kernel, the socket file stays
  }
  int status = 0;
  // Waiting for the child guarantees that it has ended, and so released its lock, before the
  // parent claims the path.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(is_socket_file(socket)) << "the crash should have left its socket behind";

  auto claim = platform::InstanceClaim::acquire(socket);
  ASSERT_TRUE(claim.ok()) << claim.error();
  EXPECT_TRUE(claim->primary());
  // The leftover file has to go before listening, since `bind` fails on an existing path even when
  // nobody listens there.
  EXPECT_FALSE(fs::exists(socket));
  const int listener = bind_socket(socket);
  EXPECT_GE(listener, 0) << "listening on the cleaned path must work";
  ::close(listener);
}

TEST(PlatformSingleInstance, FolderInPlaceOfTheSocketIsAnError) {
  TempHome env;
  const fs::path socket = env.root() / "app.socket";
  fs::create_directories(socket);
  auto claim = platform::InstanceClaim::acquire(socket);
  ASSERT_FALSE(claim.ok());
  // The clean-up may remove a socket but must leave anything else at that path untouched and
  // report an error.
  EXPECT_TRUE(fs::is_directory(socket));
}

TEST(PlatformSingleInstance, ActivationRequest) {
  TempHome env;
  const fs::path socket = env.root() / "app.socket";
  {  // The running instance answers.
    OneShotServer server(socket, std::string(platform::kActivateReply));
    const auto done = platform::request_activation(socket, 5s);
    EXPECT_TRUE(done.ok()) << done.error();
    // The request is a single line, and its newline is what ends the server's reading.
    EXPECT_EQ(server.received(), "activate\n");
  }
  {  // The launcher's startup id travels along.
    OneShotServer server(socket, std::string(platform::kActivateReply));
    const auto done = platform::request_activation(socket, 5s, std::string("gnome-shell-1234-host-merx_TIME42"));
    EXPECT_TRUE(done.ok()) << done.error();
    EXPECT_EQ(server.received(), "activate gnome-shell-1234-host-merx_TIME42\n");
  }
  {  // The running instance is still starting: the request waits for it to listen.
    // The socket appears only after 400 ms, well within the limit of 5 s, so a first failed
    // connection must lead to another try.
    OneShotServer server(socket, std::string(platform::kActivateReply), 400ms);
    const auto done = platform::request_activation(socket, 5s);
    EXPECT_TRUE(done.ok()) << done.error();
  }
  {  // Something else answers.
    OneShotServer server(socket, "no\n");
    const auto refused = platform::request_activation(socket, 5s);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the running instance refused the request");
  }
  {  // It takes the request and never answers.
    // The server holds the connection for 1500 ms, longer than the client's 500 ms, so the
    // client's own limit has to end the wait.
    OneShotServer server(socket, "", 0ms, 1500ms);
    const auto silent = platform::request_activation(socket, 500ms);
    ASSERT_FALSE(silent.ok());
    EXPECT_EQ(silent.error(), "the running instance did not answer in time");
  }
  {  // Nobody listens at all.
    const auto start = std::chrono::steady_clock::now();
    const auto nobody = platform::request_activation(socket, 300ms);
    ASSERT_FALSE(nobody.ok());
    EXPECT_NE(nobody.error().find("does not answer"), std::string::npos) << nobody.error();
    // The lower bound shows that the client used its whole waiting time and did not give up at the
    // first refused connection.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  }
}

TEST(PlatformSingleInstance, RequestLineCarriesOnlyAPlainStartupId) {
  // One character above 200, made of a letter that is otherwise accepted, so only the length can
  // be the reason for leaving it out.
  const std::string too_long(201, 'a');
  const struct {
    // An id that cannot be sent is dropped rather than reported: the request still goes out as
    // plain `activate`, since coming forward matters more than the id. Blanks, line breaks,
    // quotes, backslashes and non-ASCII bytes all lead to this.
    std::optional<std::string> startup_id;
    std::string line;
  } written[] = {
      {std::nullopt, "activate\n"},
      {std::string("kde-launch_TIME99"), "activate kde-launch_TIME99\n"},
      {std::string(""), "activate\n"},
      {std::string("two words"), "activate\n"},
      {std::string("line\nbreak"), "activate\n"},
      {std::string("quote\"d"), "activate\n"},
      {std::string("back\\slash"), "activate\n"},
      {std::string("\xe5\x90\x8d"), "activate\n"},
      {too_long, "activate\n"},
  };
  for (const auto& c : written) {
    EXPECT_EQ(platform::activation_request(c.startup_id), c.line) << c.line;
    // Parsing gives an empty string for a request without an id, which differs from no value for a
    // malformed line. `value()` is reached only for the row whose id was written, so the row
    // without one does not throw.
    EXPECT_EQ(platform::parse_activation_request(c.line),
              std::optional<std::string>(c.line == "activate\n" ? "" : c.startup_id.value()));
  }
  // The format is strict: the newline is required, exactly one blank separates the id, the id may
  // not be empty or contain a blank, and the word is matched with its case.
  for (const char* refused : {"", "activate", "activate \n", "activate  id\n", "activated\n", "activate a b\n",
                              "ACTIVATE\n", "open /etc/passwd\n"}) {
    EXPECT_EQ(platform::parse_activation_request(refused), std::nullopt) << refused;
  }
}

TEST(PlatformSingleInstance, PeerUserIdOfALocalConnection) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Both ends were created by this process, so the peer's user is the test's own effective user.
  EXPECT_EQ(platform::peer_user_id(pair[0]), std::optional<unsigned>(::geteuid()));
  ::close(pair[0]);
  ::close(pair[1]);
  // A descriptor that cannot be queried gives no value, so a failed lookup cannot be mistaken for
  // user 0.
  EXPECT_EQ(platform::peer_user_id(-1), std::nullopt);
}

}  // namespace
}  // namespace merx
