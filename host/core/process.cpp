#include "core/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

extern char** environ;

namespace merx::process {
namespace {

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

Result<ExitStatus, std::error_code> spawn_and_wait(const std::vector<std::string>& argv, const std::string* input,
                                                   bool quiet) {
  if (argv.empty()) return fail(std::make_error_code(std::errc::invalid_argument));
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int pipe_fds[2] = {-1, -1};
  SpawnActions actions;
  if (input != nullptr) {
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return fail(std::error_code(errno, std::generic_category()));
    posix_spawn_file_actions_adddup2(actions.get(), pipe_fds[0], STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (quiet) {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }

  pid_t pid = -1;
  const int spawn_error = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  if (input != nullptr) close(pipe_fds[0]);
  if (spawn_error != 0) {
    if (input != nullptr) close(pipe_fds[1]);
    return fail(std::error_code(spawn_error, std::generic_category()));
  }
  if (input != nullptr) {
    // A program that stops reading early must not kill the host with SIGPIPE.
    static std::once_flag ignore_sigpipe;
    std::call_once(ignore_sigpipe, [] { signal(SIGPIPE, SIG_IGN); });
    std::size_t written = 0;
    while (written < input->size()) {
      const ssize_t n = write(pipe_fds[1], input->data() + written, input->size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    close(pipe_fds[1]);
  }

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(std::error_code(errno, std::generic_category()));
  }
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace

Result<ExitStatus, std::error_code> run(const std::vector<std::string>& argv, bool quiet) {
  return spawn_and_wait(argv, nullptr, quiet);
}

Result<ExitStatus, std::error_code> run_with_input(const std::vector<std::string>& argv, const std::string& input,
                                                   bool quiet) {
  return spawn_and_wait(argv, &input, quiet);
}

}  // namespace merx::process
