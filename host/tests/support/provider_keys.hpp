#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace merx::testing {

// A key reference no other test (or earlier run) uses.
std::string unique_key_ref(const std::string& purpose);

// Succeeds only when a Secret Service answers: writes, reads back and deletes a probe item. Tests of the key
// store and the relay assert it, so they fail (never skip) when the test run started no Secret Service.
::testing::AssertionResult secret_service_reachable();

// Removes every item of `key_ref` under both services when the test ends.
class KeyRefCleanup {
 public:
  explicit KeyRefCleanup(std::string key_ref) : key_ref_(std::move(key_ref)) {}
  ~KeyRefCleanup();
  KeyRefCleanup(const KeyRefCleanup&) = delete;
  KeyRefCleanup& operator=(const KeyRefCleanup&) = delete;
  const std::string& key_ref() const { return key_ref_; }

 private:
  std::string key_ref_;
};

// A stand-in for the `secret-tool` command: logs each call's arguments to calls.log (one call a line) and
// answers each action as told: "real" runs the real tool, "ok" exits 0, "fail" prints "fake failure" to
// standard error and exits 1.
class FakeSecretTool {
 public:
  FakeSecretTool(const std::string& lookup, const std::string& store, const std::string& clear);
  ~FakeSecretTool();
  FakeSecretTool(const FakeSecretTool&) = delete;
  FakeSecretTool& operator=(const FakeSecretTool&) = delete;
  std::string program() const { return (dir_ / "secret-tool").string(); }
  std::string calls() const;

 private:
  std::filesystem::path dir_;
};

}  // namespace merx::testing
