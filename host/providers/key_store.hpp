#pragma once

#include "core/result.hpp"

#include <string>
#include <vector>

namespace merx::providers {

// Service names of the credential items; the account is the key reference.
inline constexpr const char* kKeyService = "MERX Ecommerce Toolbox";
inline constexpr const char* kLegacyKeyService = "MERX 电商工具箱";  // read and deleted, never written
// Folder of the app data dir that held key files of older versions; they are only ever deleted.
inline constexpr const char* kLegacyKeyFolder = "provider-secrets";

inline constexpr const char* kNoLocalSecureStore = "当前平台没有本地安全存储兜底。";
inline constexpr const char* kCliStartFailed = "security 命令执行失败：";
inline constexpr const char* kLookupSeparator = " | ";

// The name of a legacy key file: the key reference as URL-safe Base64 without padding, plus ".bin".
std::string legacy_key_file_name(const std::string& key_ref);

// API keys in the desktop credential store (Secret Service), with the `secret-tool` command as the fallback.
// Nothing is cached: every call goes to the store. The member functions are safe to call from any thread.
class KeyStore {
 public:
  explicit KeyStore(std::string cli_program = "secret-tool");
  virtual ~KeyStore() = default;

  // The lookup: current service, legacy service, the (absent) local secure store, the command line. The first
  // step that yields a key wins; otherwise the steps' errors joined by " | ".
  Result<std::string> read_provider_key(const std::string& key_ref) const;
  Result<std::string> read_provider_key_with_security_cli(const std::string& key_ref) const;
  bool has_provider_key(const std::string& key_ref) const { return read_provider_key(key_ref).ok(); }
  Result<bool> save_provider_key(const std::string& key_ref, const std::string& api_key) const;
  // True when at least one item or legacy file was removed; never fails.
  bool clear_provider_key(const std::string& key_ref) const;

 protected:
  // The credential store's programming interface; a test replaces a step to make it fail.
  virtual Result<std::string> keyring_read(const std::string& service, const std::string& key_ref) const;
  virtual Status keyring_store(const std::string& service, const std::string& key_ref, const std::string& key) const;
  virtual Result<bool> keyring_delete(const std::string& service, const std::string& key_ref) const;

 private:
  std::vector<std::string> cli_item_args(const std::string& action, const std::string& service,
                                         const std::string& key_ref) const;
  Result<bool> save_with_cli(const std::string& key_ref, const std::string& api_key) const;
  bool delete_with_cli(const std::string& service, const std::string& key_ref) const;

  std::string cli_program_;
};

// The store the host commands use.
const KeyStore& system_key_store();

}  // namespace merx::providers
