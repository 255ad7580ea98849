// Provider keys in the credential store and the HTTP relay that adds them to provider requests.
#include "bridge/command_contract.gen.hpp"
#include "providers/http_relay.hpp"
#include "providers/key_store.hpp"

namespace merx::commands {
namespace {

CommandResult relay_answer(Result<providers::ProviderHttpResponse> response) {
  if (!response) return fail(response.error());
  return response->to_json();
}

providers::ProviderUpload upload_of(const Args& args) {
  providers::ProviderUpload upload;
  upload.key_ref = args.string("keyRef");
  upload.url = args.string("url");
  upload.file_name = args.string("fileName");
  upload.content_type = args.string("contentType");
  return upload;
}

}  // namespace

CommandResult has_provider_key(CommandContext&, const Args& args) {
  return Json(providers::system_key_store().has_provider_key(args.string("keyRef")));
}

CommandResult save_provider_key(CommandContext&, const Args& args) {
  auto saved = providers::system_key_store().save_provider_key(args.string("keyRef"), args.string("apiKey"));
  if (!saved) return fail(saved.error());
  return Json(*saved);
}

CommandResult clear_provider_key(CommandContext&, const Args& args) {
  return Json(providers::system_key_store().clear_provider_key(args.string("keyRef")));
}

CommandResult provider_request(CommandContext&, const Args& args) {
  providers::ProviderRequest request;
  request.key_ref = args.string("keyRef");
  request.url = args.string("url");
  request.method = args.string("method");
  request.body = args.value("body");
  return relay_answer(providers::provider_request(providers::system_key_store(), request));
}

CommandResult provider_upload_image(CommandContext&, const Args& args) {
  providers::ProviderUpload upload = upload_of(args);
  upload.bytes = args.bytes("bytes");
  return relay_answer(providers::provider_upload_image(providers::system_key_store(), upload));
}

CommandResult provider_upload_image_from_path(CommandContext&, const Args& args) {
  return relay_answer(providers::provider_upload_image_from_path(providers::system_key_store(), upload_of(args),
                                                                 args.string("filePath")));
}

}  // namespace merx::commands
