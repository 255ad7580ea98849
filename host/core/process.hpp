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
// Standard input is empty, output goes to the host's own streams unless `quiet`.
// Fails with the system error when the program cannot be started.
Result<ExitStatus, std::error_code> run(const std::vector<std::string>& argv, bool quiet = false);

// As `run`, feeding `input` to the program's standard input.
Result<ExitStatus, std::error_code> run_with_input(const std::vector<std::string>& argv, const std::string& input,
                                                   bool quiet = false);

}  // namespace merx::process
