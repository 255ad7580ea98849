#include "providers/key_store.hpp"

#include "core/app_paths.hpp"
#include "core/errors.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "providers/secret_service.hpp"

#include <filesystem>

namespace merx::providers {
namespace fs = std::filesystem;

namespace {

// A key reference holding NUL cannot be an attribute or an argument: it would silently name another item.
bool usable_key_ref(const std::string& key_ref) { return key_ref.find('\0') == std::string::npos; }

constexpr const char* kUnusableKeyRef = "keyRef contains a NUL character";

// Trailing white space only, by the same (Unicode) definition the trimmed error texts use: a key typed with an
// ideographic or no-break space at its end reads back like one ending in a plain blank.
std::string trim_end(std::string_view input) {
  std::string guarded = "|";  // a leading non-space keeps the start as it is
  guarded.append(input);
  return text::trim(guarded).substr(1);
}

}  // namespace

std::string legacy_key_file_name(const std::string& key_ref) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string encoded;
  encoded.reserve((key_ref.size() + 2) / 3 * 4 + 4);
  std::size_t i = 0;
  for (; i + 3 <= key_ref.size(); i += 3) {
    const auto n = (static_cast<unsigned char>(key_ref[i]) << 16) | (static_cast<unsigned char>(key_ref[i + 1]) << 8) |
                   static_cast<unsigned char>(key_ref[i + 2]);
    encoded += kAlphabet[(n >> 18) & 63];
    encoded += kAlphabet[(n >> 12) & 63];
    encoded += kAlphabet[(n >> 6) & 63];
    encoded += kAlphabet[n & 63];
  }
  const std::size_t rest = key_ref.size() - i;
  if (rest > 0) {
    auto n = static_cast<unsigned char>(key_ref[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(key_ref[i + 1]) << 8;
    encoded += kAlphabet[(n >> 18) & 63];
    encoded += kAlphabet[(n >> 12) & 63];
    if (rest == 2) encoded += kAlphabet[(n >> 6) & 63];
  }
  return encoded + ".bin";
}

KeyStore::KeyStore(std::string cli_program) : cli_program_(std::move(cli_program)) {}

Result<std::string> KeyStore::keyring_read(const std::string& service, const std::string& key_ref) const {
  return secret_service::lookup(service, key_ref);
}

Status KeyStore::keyring_store(const std::string& service, const std::string& key_ref, const std::string& key) const {
  return secret_service::store(service, key_ref, key);
}

Result<bool> KeyStore::keyring_delete(const std::string& service, const std::string& key_ref) const {
  return secret_service::remove(service, key_ref);
}

std::vector<std::string> KeyStore::cli_item_args(const std::string& action, const std::string& service,
                                                 const std::string& key_ref) const {
  // "--" ends the options: a key reference such as "-w" or "--label=x" stays an attribute value.
  return {cli_program_, action, "--", "service", service, "account", key_ref};
}

Result<std::string> KeyStore::read_provider_key_with_security_cli(const std::string& key_ref) const {
  if (!usable_key_ref(key_ref)) return fail(kUnusableKeyRef);
  auto run = process::run_captured(cli_item_args("lookup", kKeyService, key_ref));
  if (!run) return fail(std::string(kCliStartFailed) + errors::system_error_text(run.error()));
  if (!run->status.success()) return fail(text::trim(text::lossy_utf8(run->err)));
  return trim_end(text::lossy_utf8(run->out));
}

Result<std::string> KeyStore::read_provider_key(const std::string& key_ref) const {
  std::vector<std::string> errors;
  struct Step {
    const char* service;
    const char* init_prefix;
    const char* read_prefix;
  };
  for (const Step& step : {Step{kKeyService, "keyring_init:", "keyring:"},
                           Step{kLegacyKeyService, "legacy_keyring_init:", "legacy_keyring:"}}) {
    if (!usable_key_ref(key_ref)) {
      errors.push_back(std::string(step.init_prefix) + kUnusableKeyRef);
      continue;
    }
    auto key = keyring_read(step.service, key_ref);
    if (key) return text::lossy_utf8(*key);
    errors.push_back(std::string(step.read_prefix) + key.error());
  }
  errors.push_back(std::string("local_secure_store:") + kNoLocalSecureStore);
  auto key = read_provider_key_with_security_cli(key_ref);
  if (key) return std::move(key).value();
  errors.push_back("security_cli:" + key.error());

  std::string joined;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i > 0) joined += kLookupSeparator;
    joined += errors[i];
  }
  return fail(std::move(joined));
}

Result<bool> KeyStore::save_provider_key(const std::string& key_ref, const std::string& api_key) const {
  if (usable_key_ref(key_ref) && keyring_store(kKeyService, key_ref, api_key)) {
    // The read-back must yield the key just saved: an older key under the legacy service (or a stale item)
    // would otherwise pass for a successful save.
    auto read_back = read_provider_key(key_ref);
    if (read_back && *read_back == api_key) return true;
  }
  return save_with_cli(key_ref, api_key);
}

Result<bool> KeyStore::save_with_cli(const std::string& key_ref, const std::string& api_key) const {
  if (!usable_key_ref(key_ref)) return fail(kUnusableKeyRef);
  std::vector<std::string> argv = cli_item_args("store", kKeyService, key_ref);
  argv.insert(argv.begin() + 2, std::string("--label=") + kKeyService + " (" + key_ref + ")");
  // The key goes through standard input only, never into the argument list.
  auto run = process::run_captured(argv, api_key);
  if (!run) return fail(std::string(kCliStartFailed) + errors::system_error_text(run.error()));
  if (run->status.success()) return true;
  return fail(text::trim(text::lossy_utf8(run->err)));
}

bool KeyStore::delete_with_cli(const std::string& service, const std::string& key_ref) const {
  if (!usable_key_ref(key_ref)) return false;
  // Some versions of the tool exit with zero when nothing matched, so a removal counts only for an item that
  // was there before the delete and is gone after it.
  auto before = process::run_captured(cli_item_args("lookup", service, key_ref));
  if (!before || !before->status.success()) return false;
  auto cleared = process::run_captured(cli_item_args("clear", service, key_ref));
  if (!cleared || !cleared->status.success()) return false;
  auto after = process::run_captured(cli_item_args("lookup", service, key_ref));
  return after && !after->status.success();
}

bool KeyStore::clear_provider_key(const std::string& key_ref) const {
  bool removed = false;
  for (const char* service : {kKeyService, kLegacyKeyService}) {
    if (usable_key_ref(key_ref)) {
      auto deleted = keyring_delete(service, key_ref);
      if (deleted && *deleted) removed = true;
    }
    if (delete_with_cli(service, key_ref)) removed = true;
  }
  auto app_data_dir = store::resolved_app_data_dir();
  if (app_data_dir) {
    const fs::path folder = *app_data_dir / kLegacyKeyFolder;
    (void)store::create_dir_all(folder);
    std::error_code error;
    const fs::path file = folder / legacy_key_file_name(key_ref);
    if (fs::symlink_status(file, error).type() != fs::file_type::not_found && !error) {
      if (fs::remove(file, error) && !error) removed = true;
    }
  }
  return removed;
}

const KeyStore& system_key_store() {
  static const KeyStore store;
  return store;
}

}  // namespace merx::providers
