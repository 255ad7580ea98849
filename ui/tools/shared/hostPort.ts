// The host operations the image pipeline needs, as one replaceable object: relayed provider calls and
// uploads, and writing pictures into the workspace. Tests and benchmarks hand in their own.
import type { RelayResponse, UploadFile, LocalUploadFile } from '../../core/bridge/providerRelay';
import type { SavedAppFile } from '../../core/bridge/runtimeTypes';
import type { ProviderConfig } from '../../providers/catalog';

export type { RelayResponse, UploadFile, LocalUploadFile, SavedAppFile };

export interface SaveTarget {
  defaultFilename: string;
  subdir: string;
}

export interface ImageHostPort {
  /** provider_request: the relay adds the stored key. */
  request(
    provider: ProviderConfig,
    path: string,
    options?: { method?: string; body?: unknown },
  ): Promise<RelayResponse>;
  /** provider_upload_image: bytes of a file picked in this session. */
  uploadBytes(provider: ProviderConfig, file: UploadFile): Promise<RelayResponse>;
  /** provider_upload_image_from_path: a file the application wrote itself; nothing when the host cannot read it. */
  uploadFromPath(provider: ProviderConfig, file: LocalUploadFile): Promise<RelayResponse | undefined>;
  /** download_remote_asset: the host fetches a picture into the workspace. */
  downloadRemoteAsset(url: string, target: SaveTarget): Promise<SavedAppFile>;
  /** save_binary_asset: bytes written into the workspace. */
  saveBinaryAsset(bytes: Uint8Array, contentType: string, target: SaveTarget): Promise<SavedAppFile>;
}
