#include "shell/root_sandbox.hpp"

#include <QtGlobal>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace merx::shell {

void turn_off_web_sandbox_for_root() {
  if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return;
  ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  std::fprintf(stderr,
               "merx-toolbox: running as root, so the web engine's sandbox is turned off (it cannot run as root); "
               "start the program as a normal user to keep it on\n");
}

}  // namespace merx::shell
