#pragma once

#include "core/result.hpp"

#include <string>

namespace merx::providers::secret_service {

// Items of the desktop's Secret Service (libsecret), addressed by the attributes `service` and `account`.
// They carry the generic schema name, so items written by the `secret-tool` command are the same items.

// Fails with the store's error text; an absent item is a failure too.
Result<std::string> lookup(const std::string& service, const std::string& account);
// Adds the item or replaces its secret. The secret is stored byte for byte.
Status store(const std::string& service, const std::string& account, const std::string& secret);
// True when an item was deleted, false when none matched.
Result<bool> remove(const std::string& service, const std::string& account);

// Opens a session with the Secret Service: fails with the store's error text when none answers.
Status connect();

inline constexpr const char* kNoMatchingItem = "No matching entry found in the Secret Service";

}  // namespace merx::providers::secret_service
