// The pipeline's host operations in the running application: the provider relay and the asset commands.
import { requestProvider, uploadProviderImage, uploadProviderImageFromPath } from '../../providers/providerClient';
import { downloadRemoteAssetToAppData, saveFileToAppData } from '../../core/bridge';
import type { ImageHostPort } from './hostPort';

export function createHostImagePort(): ImageHostPort {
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
