#pragma once

#include "core/result.hpp"

#include <string>
#include <system_error>
#include <vector>

namespace merx::process {

// How a started program ended.
struct ExitStatus {
  int code = -1;        // exit code, -1 when it ended by a signal
  bool exited = false;  // false when it ended by a signal
  bool success() const { return exited && code == 0; }
};

// Starts `argv[0]` (looked up in PATH) with exactly these arguments, no shell involved, and waits for it.
// Standard input is empty; output goes to the host's own streams unless `quiet`.
// Fails with the system error when the program cannot be started.
Result<ExitStatus, std::error_code> run(const std::vector<std::string>& argv, bool quiet = false);

// What a program printed and how it ended.
struct CapturedRun {
  ExitStatus status;
  std::string out;
  std::string err;
};

// Starts `argv[0]` (looked up in PATH) without a shell, writes `input` to its standard input, collects both
// output streams and waits for it. Fails with the system error when the program cannot be started.
// Not for programs that leave children behind holding the output open (a desktop opener): use `run`.
Result<CapturedRun, std::error_code> run_captured(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace merx::process
