/*
 * Checks how provider keys are saved, found and cleared, against the real Secret Service. A lookup
 * tries the current service, then the legacy one, then a local store that this platform lacks, and
 * last a command-line tool; a failed lookup joins the errors of all four steps with " | ". Tests
 * steer that path with a KeyStore subclass whose direct access fails on demand and with a fake
 * tool that records its calls. Others use the bridge commands, and the last one runs this test
 * program again as a child without a session bus.
 */
#include "bridge/dispatcher.hpp"
#include "core/process.hpp"
#include "providers/key_store.hpp"
#include "providers/secret_service.hpp"
#include "support/provider_keys.hpp"
#include "support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <set>

namespace merx::providers {
namespace {
namespace fs = std::filesystem;
using testing::FakeSecretTool;
using testing::KeyRefCleanup;
using testing::unique_key_ref;

// A credential store whose programming interface fails for the chosen services, so the later lookup steps
// and the command-line fallback can be exercised against the real Secret Service.
class PartlyFailingKeyStore : public KeyStore {
 public:
  // The two switches are independent: reads fail only for the listed services, while fail_writes
  // stops both storing and deleting for every service. The cli argument names the tool the base
  // class runs for its command-line steps.
  PartlyFailingKeyStore(std::string cli, std::set<std::string> failing_reads, bool fail_writes = false)
      : KeyStore(std::move(cli)), failing_reads_(std::move(failing_reads)), fail_writes_(fail_writes) {}

 protected:
  // Services that are not listed still reach the real store, so a test can break the current
  // service and leave the legacy one readable.
  Result<std::string> keyring_read(const std::string& service, const std::string& key_ref) const override {
    if (failing_reads_.count(service) != 0) return fail("injected read failure");
    return KeyStore::keyring_read(service, key_ref);
  }
  Status keyring_store(const std::string& service, const std::string& key_ref, const std::string& key) const override {
    if (fail_writes_) return fail("injected write failure");
    return KeyStore::keyring_store(service, key_ref, key);
  }
  Result<bool> keyring_delete(const std::string& service, const std::string& key_ref) const override {
    if (fail_writes_) return fail("injected delete failure");
    return KeyStore::keyring_delete(service, key_ref);
  }

 private:
  std::set<std::string> failing_reads_;
  bool fail_writes_;
};

// Gives one part more than there are separators, so a text without any comes back whole as a
// single part. With " | " and "a | b", the match at 1 yields "a", start moves to 4, and the rest
// "b" is added after the loop. The separator must not be empty, or start would never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

class ProvidersKeyStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing::secret_service_reachable()); }

  bridge::Reply call(const std::string& command, const Json& args) { return dispatcher_.call(command, args); }
  // Stored keys are read inside the host only; the page has no command that answers one.
  static Result<std::string> read(const std::string& key_ref) { return system_key_store().read_provider_key(key_ref); }

  // Declared ahead of the dispatcher, so the temporary home is in place before the dispatcher is
  // built and is removed after it.
  testing::TempHome home_;
  bridge::Dispatcher dispatcher_;
};

TEST_F(ProvidersKeyStore, KeyWithSurroundingBlanksIsStoredAndReadUnchanged) {
  KeyRefCleanup ref(unique_key_ref("blanks"));
  const std::string key = "  sk-blank padded\t ";
  EXPECT_EQ(call("save_provider_key", {{"keyRef", ref.key_ref()}, {"apiKey", key}}).json, "true");
  EXPECT_EQ(call("has_provider_key", {{"keyRef", ref.key_ref()}}).json, "true");
  const auto read_back = read(ref.key_ref());
  ASSERT_TRUE(read_back.ok()) << read_back.error();
  EXPECT_EQ(*read_back, key);
  // Looks at the stored item directly as well, because trimming on reading alone or on writing
  // alone would be hard to tell apart from the read above.
  auto stored = secret_service::lookup(kKeyService, ref.key_ref());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, key);

  EXPECT_EQ(call("clear_provider_key", {{"keyRef", ref.key_ref()}}).json, "true");
  EXPECT_EQ(call("has_provider_key", {{"keyRef", ref.key_ref()}}).json, "false");
}

TEST_F(ProvidersKeyStore, NoCommandHandsAStoredKeyToThePage) {
  KeyRefCleanup ref(unique_key_ref("page"));
  ASSERT_EQ(call("save_provider_key", {{"keyRef", ref.key_ref()}, {"apiKey", "sk-never-leaves"}}).json, "true");
  const auto reply = call("get_provider_key", {{"keyRef", ref.key_ref()}});
  EXPECT_FALSE(reply.ok);
  // The refusal is also searched for the key, since an error text could give it away just as well
  // as an answer.
  EXPECT_EQ(reply.json.find("sk-never-leaves"), std::string::npos);
}

TEST_F(ProvidersKeyStore, MissingKeyFailsWithTheFourLookupStepsInOrder) {
  const std::string key_ref = unique_key_ref("missing");
  EXPECT_EQ(call("has_provider_key", {{"keyRef", key_ref}}).json, "false");
  const auto missing = read(key_ref);
  ASSERT_FALSE(missing.ok());
  // The count relies on the single steps not using " | " in their own messages. Three parts are
  // compared by prefix, as their text comes from the store or the tool; the third is a fixed
  // sentence.
  const auto parts = split(missing.error(), " | ");
  ASSERT_EQ(parts.size(), 4u) << missing.error();
  EXPECT_EQ(parts[0].rfind("keyring:", 0), 0u) << parts[0];
  EXPECT_EQ(parts[1].rfind("legacy_keyring:", 0), 0u) << parts[1];
  EXPECT_EQ(parts[2], "local_secure_store:当前平台没有本地安全存储兜底。");
  EXPECT_EQ(parts[3].rfind("security_cli:", 0), 0u) << parts[3];
}

TEST_F(ProvidersKeyStore, AnEmptyStoredKeyStillCountsAsStored) {
  for (const char* service : {kKeyService, kLegacyKeyService}) {
    SCOPED_TRACE(service);
    KeyRefCleanup ref(unique_key_ref("empty"));
    // Written directly to each service, so both keyring steps are shown to tell an empty value
    // from a missing item. A check for a non-empty string would send such a key on to the later
    // steps.
    ASSERT_TRUE(secret_service::store(service, ref.key_ref(), ""));
    EXPECT_EQ(call("has_provider_key", {{"keyRef", ref.key_ref()}}).json, "true");
    auto key = read(ref.key_ref());
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key, "");
  }
}

TEST_F(ProvidersKeyStore, LegacyServiceKeyIsFoundAndSavingNeverMigratesIt) {
  KeyRefCleanup ref(unique_key_ref("legacy"));
  ASSERT_TRUE(secret_service::store(kLegacyKeyService, ref.key_ref(), "legacy-key"));
  EXPECT_EQ(call("has_provider_key", {{"keyRef", ref.key_ref()}}).json, "true");
  EXPECT_EQ(read(ref.key_ref()).value(), "legacy-key");

  // Saving writes to the current service only. The next read returns "new-key" because that
  // service is asked first, while the legacy item keeps its old value.
  EXPECT_EQ(call("save_provider_key", {{"keyRef", ref.key_ref()}, {"apiKey", "new-key"}}).json, "true");
  EXPECT_EQ(read(ref.key_ref()).value(), "new-key");
  auto legacy = secret_service::lookup(kLegacyKeyService, ref.key_ref());
  ASSERT_TRUE(legacy) << legacy.error();
  EXPECT_EQ(*legacy, "legacy-key");

  EXPECT_EQ(call("clear_provider_key", {{"keyRef", ref.key_ref()}}).json, "true");
  // Clearing has to remove both items; if the legacy one stayed, the next lookup would find
  // "legacy-key" again and the key would seem to come back.
  EXPECT_FALSE(secret_service::lookup(kLegacyKeyService, ref.key_ref()));
  EXPECT_FALSE(secret_service::lookup(kKeyService, ref.key_ref()));
}

TEST_F(ProvidersKeyStore, FailedReadBackWritesTheKeyThroughTheCommandLineWithTheKeyOnStandardInput) {
  KeyRefCleanup ref(unique_key_ref("fallback"));
  // The second mode lets the tool's store command do real work, while the reads through the
  // programming interface fail for both services, so the saved key cannot be confirmed that way.
  FakeSecretTool tool("fail", "real", "fail");
  const PartlyFailingKeyStore keys(tool.program(), {kKeyService, kLegacyKeyService});
  const std::string key = "sk-fallback-secret";

  auto saved = keys.save_provider_key(ref.key_ref(), key);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(*saved);
  const std::string calls = tool.calls();
  // The recorded call shows that the command line was used. The lookup further down could not show
  // it alone, since direct writes are not made to fail here. The "--" ends the options, so a ref
  // that begins with a dash is still taken as a value.
  EXPECT_NE(calls.find("store --label=MERX Ecommerce Toolbox (" + ref.key_ref() +
                       ") -- service MERX Ecommerce Toolbox account " + ref.key_ref()),
            std::string::npos)
      << calls;
  // Arguments of a running process can be read by other processes on the machine, which is why the
  // key goes in through standard input.
  EXPECT_EQ(calls.find(key), std::string::npos) << "the key must never be an argument";
  auto stored = secret_service::lookup(kKeyService, ref.key_ref());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(*stored, key);
}

TEST_F(ProvidersKeyStore, OlderLegacyKeyDoesNotPassForTheKeyJustSaved) {
  KeyRefCleanup ref(unique_key_ref("stale"));
  ASSERT_TRUE(secret_service::store(kLegacyKeyService, ref.key_ref(), "old-key"));
  // The current-service item cannot be read back, the legacy one still holds the old key and the fallback
  // fails: the save must report that failure instead of success.
  FakeSecretTool tool("fail", "fail", "fail");
  // Only the current service fails to read, so a read-back that accepted any key it found would
  // meet "old-key" and take the save for a success.
  const PartlyFailingKeyStore keys(tool.program(), {kKeyService});

  auto saved = keys.save_provider_key(ref.key_ref(), "new-key");
  ASSERT_FALSE(saved);
  // The error is the one from the tool, the last step tried, and not the injected read failure.
  EXPECT_EQ(saved.error(), "fake failure");
  EXPECT_NE(tool.calls().find("store "), std::string::npos);
}

TEST_F(ProvidersKeyStore, CommandLineStepsTakeKeyRefsThatLookLikeOptions) {
  // Only the command line is left: the programming interface fails for every read, write and delete.
  for (const std::string suffix : {"-w", "--label=evil", "--", "-s MERX"}) {
    SCOPED_TRACE(suffix);
    // The option-like text goes in front of the unique part, so the whole ref begins with a dash
    // and would be parsed as an option if it were passed unprotected.
    KeyRefCleanup ref(suffix + unique_key_ref("option"));
    const PartlyFailingKeyStore keys("secret-tool", {kKeyService, kLegacyKeyService}, true);
    auto saved = keys.save_provider_key(ref.key_ref(), "cli-key  \n");
    ASSERT_TRUE(saved) << saved.error();
    auto read = keys.read_provider_key(ref.key_ref());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "cli-key");  // the command-line step trims trailing white space
    EXPECT_TRUE(keys.clear_provider_key(ref.key_ref()));
    // Reading again shows that the clear hit this very item; the second clear then has nothing
    // left to match and must report false.
    EXPECT_FALSE(keys.read_provider_key(ref.key_ref()));
    EXPECT_FALSE(keys.clear_provider_key(ref.key_ref()));
  }
}

TEST_F(ProvidersKeyStore, CommandLineReadTrimsTrailingWhiteSpaceOnly) {
  // The programming interface cannot read, so the key comes from the command line's standard output.
  const PartlyFailingKeyStore keys("secret-tool", {kKeyService, kLegacyKeyService});
  struct Case {
    const char* stored;
    const char* read;
  };
  // Trimming goes by whole Unicode characters: U+3000 takes three bytes in UTF-8 and U+00A0 two,
  // and both count as white space, also when mixed with a newline. Leading and inner blanks stay,
  // so "  sk-cli" comes back unchanged.
  for (const Case& c : {Case{"sk-cli  \n", "sk-cli"}, Case{"  sk-cli", "  sk-cli"}, Case{"sk-cli\t\r\n", "sk-cli"},
                        Case{"sk-cli\u3000", "sk-cli"}, Case{"sk-cli\u00a0\n", "sk-cli"}, Case{"sk cli", "sk cli"}}) {
    SCOPED_TRACE(c.stored);
    KeyRefCleanup ref(unique_key_ref("trim"));
    // Stored without going through keys, so the white space is known to be in the item and its
    // loss can only come from the read.
    ASSERT_TRUE(secret_service::store(kKeyService, ref.key_ref(), c.stored));
    auto read = keys.read_provider_key(ref.key_ref());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, c.read);
  }
}

TEST_F(ProvidersKeyStore, ClearingAnAbsentKeyAnswersFalseAndLeavesAnEmptyLegacyFolder) {
  const std::string key_ref = unique_key_ref("absent");
  struct Case {
    const char* name;
    std::string cli;
  };
  // A tool version whose delete exits with zero when nothing matched must not count as a removal.
  FakeSecretTool lenient_clear("real", "real", "ok");
  for (const Case& c :
       {Case{"real tool", "secret-tool"}, Case{"clear exits 0 for no match", lenient_clear.program()}}) {
    SCOPED_TRACE(c.name);
    const KeyStore keys(c.cli);
    EXPECT_FALSE(keys.clear_provider_key(key_ref));
    // Clearing looks for an old key file in this folder too and leaves the folder behind even when
    // there was none, so it must exist and be empty.
    const fs::path folder = home_.app_data_dir() / "provider-secrets";
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
  }
  EXPECT_EQ(dispatcher_.call("clear_provider_key", {{"keyRef", key_ref}}).json, "false");
}

TEST_F(ProvidersKeyStore, ClearingRemovesTheLegacyKeyFile) {
  const std::string key_ref = unique_key_ref("file");
  const fs::path folder = home_.app_data_dir() / "provider-secrets";
  fs::create_directories(folder);
  const fs::path file = folder / legacy_key_file_name(key_ref);
  std::ofstream(file) << "old";
  // Nothing is stored in either service for this ref, so the true result comes from removing the
  // file alone.
  EXPECT_TRUE(system_key_store().clear_provider_key(key_ref));
  EXPECT_FALSE(fs::exists(file));
}

TEST(ProvidersKeyStoreNames, LegacyKeyFileNameIsUrlSafeBase64WithoutPadding) {
  struct Case {
    std::string key_ref;
    std::string file;
  };
  // The byte 'a' is 0x61: its bits split into 011000 and 01 padded to 010000, which are 24 and 16,
  // or "YQ", with the usual "==" left off. The bytes fb ff give 62, 63 and 60, where the URL-safe
  // alphabet has "-" and "_"; the standard one would put a "/" into the file name.
  for (const Case& c :
       {Case{"provider:openai", "cHJvdmlkZXI6b3BlbmFp.bin"}, Case{"a", "YQ.bin"}, Case{"ab", "YWI.bin"},
        Case{"\xfb\xff", "-_8.bin"},
        Case{"provider:custom-openai-compatible?", "cHJvdmlkZXI6Y3VzdG9tLW9wZW5haS1jb21wYXRpYmxlPw.bin"}}) {
    EXPECT_EQ(legacy_key_file_name(c.key_ref), c.file) << c.key_ref;
  }
}

}  // namespace
}  // namespace merx::providers

namespace merx::providers {
namespace {

// Run only as the child of the test below, in an environment whose session bus does not exist.
TEST(ProvidersKeyStoreChild, DISABLED_PrintLookupError) {
  // The markers let the parent find these values among the test framework's own output. The
  // DISABLED_ prefix keeps this test out of ordinary runs, where a reachable store would make its
  // output meaningless.
  auto key = system_key_store().read_provider_key("provider:offline");
  std::cout << "LOOKUP<" << (key ? std::string("found") : key.error()) << ">LOOKUP\n";
  std::cout << "HAS<" << (system_key_store().has_provider_key("provider:offline") ? "true" : "false") << ">HAS\n";
}

TEST(ProvidersKeyStoreOffline, LookupNamesTheFourStepsWhenNoSecretServiceIsReachable) {
  // The link is resolved here because /proc/self means whichever process opens it: passed on
  // unresolved, it would make env start itself again. The bus address names a socket that does not
  // exist, and the two flags select only the disabled child test.
  auto run = process::run_captured({"env", "-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/merx-bus",
                                    fs::read_symlink("/proc/self/exe").string(), "--gtest_also_run_disabled_tests",
                                    "--gtest_filter=ProvidersKeyStoreChild.DISABLED_PrintLookupError"});
  ASSERT_TRUE(run) << run.error().message();
  // Returns an empty string if a marker is missing; split then yields one part and the count check
  // fails with the child's output. For "LOOKUP<abc>LOOKUP" start is 0 and end is 10, so the text
  // begins at 7 and is 10 - 0 - 7 = 3 characters long.
  const auto between = [&](const std::string& open, const std::string& close) {
    const auto start = run->out.find(open);
    const auto end = run->out.find(close);
    return start == std::string::npos || end == std::string::npos
               ? std::string()
               : run->out.substr(start + open.size(), end - start - open.size());
  };
  const auto parts = split(between("LOOKUP<", ">LOOKUP"), " | ");
  ASSERT_EQ(parts.size(), 4u) << run->out;
  EXPECT_EQ(parts[0].rfind("keyring:", 0), 0u) << parts[0];
  EXPECT_GT(parts[0].size(), std::string("keyring:").size()) << "the store's error text follows the prefix";
  EXPECT_EQ(parts[1].rfind("legacy_keyring:", 0), 0u) << parts[1];
  EXPECT_EQ(parts[2], "local_secure_store:当前平台没有本地安全存储兜底。");
  EXPECT_EQ(parts[3].rfind("security_cli:", 0), 0u) << parts[3];
  // An unreachable store makes the presence check answer false instead of failing, so a caller
  // cannot tell it from a key that was never saved.
  EXPECT_EQ(between("HAS<", ">HAS"), "false");
}

}  // namespace
}  // namespace merx::providers
