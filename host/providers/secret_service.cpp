#include "providers/secret_service.hpp"

#include "core/text.hpp"

#include <libsecret/secret.h>

namespace merx::providers::secret_service {
namespace {

const SecretSchema* item_schema() {
  // DONT_MATCH_NAME: items written by other tools (the command-line fallback) are found by their attributes.
  static const SecretSchema schema = {"org.freedesktop.Secret.Generic",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

std::string take_error(GError* error) {
  std::string message = error != nullptr && error->message != nullptr ? text::lossy_utf8(error->message)
                                                                      : std::string("unknown Secret Service error");
  if (error != nullptr) g_error_free(error);
  return message;
}

}  // namespace

Result<std::string> lookup(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(item_schema(), nullptr, &error, "service", service.c_str(),
                                                          "account", account.c_str(), nullptr);
  if (error != nullptr) {
    if (value != nullptr) secret_value_unref(value);
    return fail(take_error(error));
  }
  if (value == nullptr) return fail(kNoMatchingItem);
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string secret(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  secret_value_unref(value);
  return secret;
}

Status store(const std::string& service, const std::string& account, const std::string& secret) {
  GError* error = nullptr;
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  const std::string label = service + " (" + account + ")";
  const gboolean stored =
      secret_password_store_binary_sync(item_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error,
                                        "service", service.c_str(), "account", account.c_str(), nullptr);
  secret_value_unref(value);
  if (!stored || error != nullptr) return fail(take_error(error));
  return {};
}

Result<bool> remove(const std::string& service, const std::string& account) {
  GError* error = nullptr;
  const gboolean removed = secret_password_clear_sync(item_schema(), nullptr, &error, "service", service.c_str(),
                                                      "account", account.c_str(), nullptr);
  if (error != nullptr) return fail(take_error(error));
  return removed == TRUE;
}

Status connect() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service != nullptr) g_object_unref(service);
  if (error != nullptr || service == nullptr) return fail(take_error(error));
  return {};
}

}  // namespace merx::providers::secret_service
