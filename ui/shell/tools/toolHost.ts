// The tools' host operations in the running application: the provider relay, the asset commands, the save
// dialog and the file manager.
import {
  downloadRemoteAssetToAppData,
  hasHostBridge,
  revealPath,
  saveDataUrlWithDialog,
  saveFileToAppData,
} from '../../core/bridge';
import { requestProvider, uploadProviderImage, uploadProviderImageFromPath } from '../../core/bridge/providerRelay';
import type { ImageHostPort } from '../../tools/shared/hostPort';
import type { ToolHost } from '../../tools/shared/toolHost';

function createHostImagePort(): ImageHostPort {
  return {
    request: (provider, path, options) => requestProvider(provider, path, options),
    uploadBytes: (provider, file) => uploadProviderImage(provider, file),
    uploadFromPath: (provider, file) => uploadProviderImageFromPath(provider, file),
    downloadRemoteAsset: (url, target) => downloadRemoteAssetToAppData(url, target),
    saveBinaryAsset: (bytes, contentType, target) => {
      const copy = new Uint8Array(bytes.byteLength);
      copy.set(bytes);
      return saveFileToAppData(new Blob([copy.buffer], { type: contentType }), target);
    },
  };
}

export function createToolHost(): ToolHost {
  return { images: createHostImagePort(), saveDataUrl: saveDataUrlWithDialog, revealPath, canReveal: hasHostBridge };
}
