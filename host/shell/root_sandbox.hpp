#pragma once

namespace merx::shell {

// The web engine's sandbox cannot run as root and the engine refuses to start there. A root start turns it
// off before the engine starts and says so on stderr; everyone else keeps it.
void turn_off_web_sandbox_for_root();

}  // namespace merx::shell
