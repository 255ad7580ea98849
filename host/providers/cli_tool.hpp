#pragma once

#include "core/process.hpp"
#include "core/result.hpp"

#include <string>
#include <system_error>
#include <vector>

namespace merx::providers {

// What a command-line tool printed and how it ended.
struct ToolRun {
  process::ExitStatus status;
  std::string out;
  std::string err;
};

// Starts `argv[0]` (looked up in PATH) without a shell, writes `input` to its standard input, collects both
// output streams and waits for it. Fails with the system error when the program cannot be started.
Result<ToolRun, std::error_code> run_tool(const std::vector<std::string>& argv, const std::string& input = {});

}  // namespace merx::providers
