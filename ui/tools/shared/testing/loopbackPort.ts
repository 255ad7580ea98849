// A host port for tests and benchmarks that does what the host does, over loopback: it adds each
// provider's key to relayed calls and "saves" downloaded pictures in memory.
import { RelayResponse, joinProviderUrl } from '../../../core/bridge/providerRelay';
import type { ImageHostPort, SaveTarget, SavedAppFile } from '../hostPort';

export interface LoopbackPortOptions {
  /** keyRef → API key. */
  keys: Readonly<Record<string, string>>;
  /** Folder the saved files are said to live in. */
  workspaceDir?: string;
  /** Downloads whose address matches fail as the host would report it. */
  failDownload?: (url: string) => boolean;
}

export interface LoopbackPort extends ImageHostPort {
  saved: { path: string; url?: string; bytes: number }[];
  uploadsFromPath: string[];
}

async function relayed(response: Response): Promise<RelayResponse> {
  const headers: Record<string, string> = {};
  response.headers.forEach((value, name) => {
    headers[name.toLowerCase()] = value;
  });
  return new RelayResponse(response.status, headers, await response.text());
}

export function createLoopbackPort(options: LoopbackPortOptions): LoopbackPort {
  const workspace = options.workspaceDir ?? '/workspace';
  const saved: LoopbackPort['saved'] = [];
  const uploadsFromPath: string[] = [];
  let counter = 0;
  const store = (target: SaveTarget, bytes: number, url?: string): SavedAppFile => {
    counter += 1;
    const filePath = `${workspace}/${target.subdir}/${counter}-${target.defaultFilename}`;
    saved.push({ path: filePath, url, bytes });
    return { filePath, bytes, contentType: 'image/png', uri: `merx-asset://local${filePath}` };
  };
  const auth = (keyRef: string | undefined) => ({ Authorization: `Bearer ${options.keys[keyRef ?? ''] ?? ''}` });
  const uploadTo = (provider: { baseURL?: string; fileUploadBaseURL?: string; fileUploadPath?: string }) =>
    joinProviderUrl(provider.fileUploadBaseURL || provider.baseURL || '', provider.fileUploadPath || '/uploads/images');
  return {
    saved,
    uploadsFromPath,
    async request(provider, path, init = {}) {
      const hasBody = init.body !== undefined;
      return relayed(
        await fetch(joinProviderUrl(provider.baseURL ?? '', path), {
          method: init.method ?? 'GET',
          headers: { ...auth(provider.apiKeyRef), ...(hasBody ? { 'Content-Type': 'application/json' } : {}) },
          body: hasBody ? JSON.stringify(init.body) : undefined,
        }),
      );
    },
    async uploadBytes(provider, file) {
      const form = new FormData();
      form.append('file', new Blob([await file.arrayBuffer()], { type: file.type }), file.name);
      return relayed(
        await fetch(uploadTo(provider), { method: 'POST', headers: auth(provider.apiKeyRef), body: form }),
      );
    },
    async uploadFromPath(provider, file) {
      uploadsFromPath.push(file.filePath);
      const form = new FormData();
      form.append('file', new Blob([new Uint8Array([1, 2, 3])], { type: file.contentType }), file.fileName);
      return relayed(
        await fetch(uploadTo(provider), { method: 'POST', headers: auth(provider.apiKeyRef), body: form }),
      );
    },
    async downloadRemoteAsset(url, target) {
      if (options.failDownload?.(url)) throw new Error('E_DOWNLOAD: 远程图片下载失败：HTTP 502');
      const response = await fetch(url);
      if (!response.ok) throw new Error(`E_DOWNLOAD: 远程图片下载失败：HTTP ${response.status}`);
      return store(target, (await response.arrayBuffer()).byteLength, url);
    },
    saveBinaryAsset(bytes, _contentType, target) {
      return Promise.resolve(store(target, bytes.byteLength));
    },
  };
}
