#pragma once

namespace merx::shell {

// Starts the desktop application and runs it until the last window is gone; answers the exit status.
int run(int argc, char** argv);

}  // namespace merx::shell
