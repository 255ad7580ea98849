#include "core/process.hpp"
#include "core/unique_fd.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

// A program that exits before reading all of its input must not end the host with SIGPIPE.
void ignore_sigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
}

std::vector<char*> argument_vector(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

Result<ExitStatus, std::error_code> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(last_error());
  }
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  }
  return result;
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<void, std::error_code> open_pipe(Pipe& pipe) {
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(last_error());
  pipe.read.reset(fds[0]);
  pipe.write.reset(fds[1]);
  return {};
}

}  // namespace

Result<ExitStatus, std::error_code> run(const std::vector<std::string>& argv, bool quiet) {
  if (argv.empty()) return fail(std::make_error_code(std::errc::invalid_argument));
  std::vector<char*> args = argument_vector(argv);
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (quiet) {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  const int spawn_error = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  if (spawn_error != 0) return fail(std::error_code(spawn_error, std::generic_category()));
  return wait_for(pid);
}

Result<CapturedRun, std::error_code> run_captured(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) return fail(std::make_error_code(std::errc::invalid_argument));
  ignore_sigpipe();

  std::vector<char*> args = argument_vector(argv);

  Pipe in;
  Pipe out;
  Pipe err;
  for (Pipe* pipe : {&in, &out, &err}) {
    if (auto opened = open_pipe(*pipe); !opened) return fail(opened.error());
  }
  SpawnActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), in.read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), STDERR_FILENO);

  pid_t pid = -1;
  const int spawn_error = posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  in.read.reset();
  out.write.reset();
  err.write.reset();
  if (spawn_error != 0) return fail(std::error_code(spawn_error, std::generic_category()));

  // Feed the input and drain both outputs together, so a chatty tool never blocks on a full pipe.
  CapturedRun run;
  std::size_t written = 0;
  if (input.empty()) in.write.reset();
  char buffer[4096];
  while (out.read.get() >= 0 || err.read.get() >= 0 || in.write.get() >= 0) {
    pollfd fds[3] = {{in.write.get(), POLLOUT, 0}, {out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].fd >= 0 && fds[0].revents != 0) {
      // At most one pipe buffer's worth, so the write never blocks while output waits to be read.
      const std::size_t chunk = std::min<std::size_t>(input.size() - written, PIPE_BUF);
      const ssize_t n = write(in.write.get(), input.data() + written, chunk);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || written >= input.size()) in.write.reset();
    }
    UniqueFd* sources[2] = {&out.read, &err.read};
    std::string* sinks[2] = {&run.out, &run.err};
    for (int i = 0; i < 2; ++i) {
      if (fds[i + 1].fd < 0 || fds[i + 1].revents == 0) continue;
      const ssize_t n = read(sources[i]->get(), buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        sources[i]->reset();
      }
    }
  }

  auto ended = wait_for(pid);
  if (!ended) return fail(ended.error());
  run.status = *ended;
  return run;
}

}  // namespace merx::process
