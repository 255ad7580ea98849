#pragma once

#include "core/json.hpp"
#include "core/result.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <optional>
#include <string>

namespace merx::providers {
class KeyStore;
}

namespace merx::store {

class Store;

struct DiagnosticsEnvironment {
  std::string app_version;
  std::optional<platform::WindowMetrics> main_window;
  const providers::KeyStore* keys = nullptr;
  // Whether a credential entry can be created at all (the store answers).
  std::function<Status()> keyring_connect;
};

inline constexpr const char* kDiagnosticsProbeFile = ".merx-write-test.tmp";

// The build's operating system and processor names, lower case.
std::string build_os();
std::string build_arch();

// Fails only when the storage layout cannot be resolved; every other problem is reported inside the answer.
Result<Json> get_runtime_diagnostics(Store& store, const std::optional<std::string>& workspace_dir,
                                     const DiagnosticsEnvironment& environment);

}  // namespace merx::store
