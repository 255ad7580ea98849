// Provider calls relayed by the host, which adds the stored key: the interface names the key reference,
// the address and the payload, and gets the provider's answer back whatever its status.
import { ProviderTransportError } from '../providerFailures';
import type { HostCommandArgs } from './commands.gen';
import { hasHostBridge, invoke } from './host';
import type { ProviderHttpResponse } from './types';

/** What the relay reads from a provider entry. */
export interface ProviderRelayTarget {
  name?: string;
  id?: string;
  baseURL?: string;
  apiKeyRef?: string;
  fileUploadBaseURL?: string;
  fileUploadPath?: string;
}

export const DEFAULT_UPLOAD_PATH = '/uploads/images';
const DEFAULT_CONTENT_TYPE = 'application/octet-stream';

/** A relayed answer: status, success flag, lower-cased headers and the body text. */
export class RelayResponse {
  readonly ok: boolean;

  constructor(
    readonly status: number,
    readonly headers: Readonly<Record<string, string>>,
    private readonly body: string,
  ) {
    this.ok = status >= 200 && status <= 299;
  }

  header(name: string): string | undefined {
    return this.headers[name.toLowerCase()];
  }

  text(): Promise<string> {
    return Promise.resolve(this.body);
  }

  /** Rejects, like a fetch answer, when the body is not JSON. */
  json(): Promise<unknown> {
    return this.text().then((body): unknown => JSON.parse(body));
  }
}

export function keyMissingMessage(provider: ProviderRelayTarget): string {
  return `请先保存 ${provider.name || provider.id || ''} 的 API Key。`;
}

/** The base with one trailing "/" removed, "/", and the path with one leading "/" removed. */
export function joinProviderUrl(base: string, path: string): string {
  const head = base.endsWith('/') ? base.slice(0, -1) : base;
  const tail = path.startsWith('/') ? path.slice(1) : path;
  return `${head}/${tail}`;
}

function uploadUrl(provider: ProviderRelayTarget, defaultPath: string): string {
  const base = provider.fileUploadBaseURL || provider.baseURL || '';
  return joinProviderUrl(base, provider.fileUploadPath || defaultPath);
}

/** Headers start with a JSON content type; every non-empty header the host reported replaces it. */
export function toRelayResponse(answer: ProviderHttpResponse): RelayResponse {
  const headers: Record<string, string> = { 'content-type': 'application/json' };
  for (const [name, value] of Object.entries(answer?.headers ?? {})) {
    if (typeof value === 'string' && value !== '') headers[name.toLowerCase()] = value;
  }
  return new RelayResponse(Number(answer?.status ?? 0), headers, typeof answer?.body === 'string' ? answer.body : '');
}

async function relay<K extends 'provider_request' | 'provider_upload_image' | 'provider_upload_image_from_path'>(
  command: K,
  args: HostCommandArgs<K>,
): Promise<RelayResponse> {
  let answer: ProviderHttpResponse;
  try {
    answer = await invoke(command, args);
  } catch (error) {
    throw new ProviderTransportError(command, error);
  }
  return toRelayResponse(answer);
}

export interface ProviderRequestOptions {
  method?: string;
  body?: unknown;
}

export async function requestProvider(
  provider: ProviderRelayTarget,
  path: string,
  options: ProviderRequestOptions = {},
): Promise<RelayResponse> {
  if (!hasHostBridge()) throw new Error(keyMissingMessage(provider));
  const args: { keyRef: string; url: string; method: string; body?: unknown } = {
    keyRef: provider.apiKeyRef ?? '',
    url: joinProviderUrl(provider.baseURL ?? '', path),
    method: options.method ?? 'GET',
  };
  if (options.body !== undefined) args.body = options.body;
  return relay('provider_request', args);
}

/** A file picked or dropped in the page: its name, media type and bytes. */
export interface UploadFile {
  name: string;
  type?: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export async function uploadProviderImage(
  provider: ProviderRelayTarget,
  file: UploadFile,
  path: string = DEFAULT_UPLOAD_PATH,
): Promise<RelayResponse> {
  if (!hasHostBridge()) throw new Error(keyMissingMessage(provider));
  const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
  return relay('provider_upload_image', {
    keyRef: provider.apiKeyRef ?? '',
    url: uploadUrl(provider, path),
    fileName: file.name,
    contentType: file.type || DEFAULT_CONTENT_TYPE,
    bytes,
  });
}

export interface LocalUploadFile {
  filePath: string;
  fileName: string;
  contentType?: string;
}

/** Uploads a local file the host reads itself; nothing for an interface-only picture or outside the host. */
export async function uploadProviderImageFromPath(
  provider: ProviderRelayTarget,
  file: LocalUploadFile,
  path: string = DEFAULT_UPLOAD_PATH,
): Promise<RelayResponse | undefined> {
  if (file.filePath.startsWith('browser-session:') || !hasHostBridge()) return undefined;
  return relay('provider_upload_image_from_path', {
    keyRef: provider.apiKeyRef ?? '',
    url: uploadUrl(provider, path),
    filePath: file.filePath,
    fileName: file.fileName,
    contentType: file.contentType || DEFAULT_CONTENT_TYPE,
  });
}
