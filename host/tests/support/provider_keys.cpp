#include "support/provider_keys.hpp"

#include "providers/key_store.hpp"
#include "providers/secret_service.hpp"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace merx::testing {
namespace fs = std::filesystem;

std::string unique_key_ref(const std::string& purpose) {
  static std::atomic<int> counter{0};
  return "provider:test-" + purpose + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

::testing::AssertionResult secret_service_reachable() {
  const std::string probe = unique_key_ref("probe");
  auto stored = providers::secret_service::store(providers::kKeyService, probe, "probe");
  if (!stored) {
    return ::testing::AssertionFailure()
           << "no Secret Service reachable (" << stored.error()
           << "); run the tests inside dbus-run-session with gnome-keyring-daemon --unlock";
  }
  auto read = providers::secret_service::lookup(providers::kKeyService, probe);
  (void)providers::secret_service::remove(providers::kKeyService, probe);
  if (!read || *read != "probe") return ::testing::AssertionFailure() << "the Secret Service did not read back";
  return ::testing::AssertionSuccess();
}

KeyRefCleanup::~KeyRefCleanup() {
  for (const char* service : {providers::kKeyService, providers::kLegacyKeyService}) {
    (void)providers::secret_service::remove(service, key_ref_);
  }
}

FakeSecretTool::FakeSecretTool(const std::string& lookup, const std::string& store, const std::string& clear) {
  std::string pattern = (fs::temp_directory_path() / "merx-fake-tool-XXXXXX").string();
  dir_ = mkdtemp(pattern.data());
  auto answer = [](const std::string& how) {
    if (how == "real") return std::string("exec secret-tool \"$@\"");
    if (how == "ok") return std::string("cat >/dev/null; exit 0");
    return std::string("cat >/dev/null; echo 'fake failure' >&2; exit 1");
  };
  const fs::path script = dir_ / "secret-tool";
  std::ofstream out(script);
  out << "#!/bin/sh\n"
      << "printf '%s\\n' \"$*\" >> '" << (dir_ / "calls.log").string() << "'\n"
      << "case \"$1\" in\n"
      << "  lookup) " << answer(lookup) << " ;;\n"
      << "  store) " << answer(store) << " ;;\n"
      << "  clear) " << answer(clear) << " ;;\n"
      << "esac\nexit 2\n";
  out.close();
  fs::permissions(script, fs::perms::owner_all);
}

FakeSecretTool::~FakeSecretTool() {
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string FakeSecretTool::calls() const {
  std::ifstream in(dir_ / "calls.log");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace merx::testing
