// API keys of the providers: handed to the host once for the credential store, named afterwards only by
// their key reference. The interface never keeps a key; it only purges caches of older versions.
import { hasHostBridge, invoke } from './host';

/** What the key operations read from a provider entry. */
export interface ProviderKeyTarget {
  id?: string;
  name?: string;
  apiKeyRef?: string;
}

export interface ClearProviderKeysSummary {
  requested: number;
  cleared: number;
  failed: number;
  failedKeyRefs: string[];
  errors: string[];
}

/** Local-storage keys of the interface-side key cache of older versions: this prefix plus the key reference. */
export const LEGACY_SECRET_PREFIX = 'secret:';
const LEGACY_PROVIDER_SECRET_PREFIX = 'secret:provider:';

export const saveNotConfirmedMessage = (name: string): string =>
  `Provider API Key 写入失败：${name} 未返回保存成功状态。`;
export const saveNotVerifiedMessage = (name: string): string =>
  `Provider API Key 写入后读取验证失败：${name}。请检查系统钥匙串或 Windows 凭据管理器权限。`;

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

function keyRefOf(provider: ProviderKeyTarget): string {
  return typeof provider.apiKeyRef === 'string' ? provider.apiKeyRef : '';
}

function nameOf(provider: ProviderKeyTarget): string {
  return provider.name || provider.id || keyRefOf(provider);
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

/**
 * Saves a key in the system credential store and checks that the host now finds one. False (nothing sent)
 * for a blank key; the key itself is sent untrimmed.
 */
export async function saveProviderKey(provider: ProviderKeyTarget, apiKey: string): Promise<boolean> {
  if (typeof apiKey !== 'string' || apiKey.trim() === '') return false;
  const keyRef = keyRefOf(provider);
  const saved = await invoke('save_provider_key', { keyRef, apiKey });
  if (!saved) throw new Error(saveNotConfirmedMessage(nameOf(provider)));
  const found = await invoke('has_provider_key', { keyRef });
  if (found !== true) throw new Error(saveNotVerifiedMessage(nameOf(provider)));
  return true;
}

/** Whether the host finds a key for the provider; false outside the host. */
export async function hasProviderKey(provider: ProviderKeyTarget): Promise<boolean> {
  if (!hasHostBridge()) return false;
  const found: unknown = await invoke('has_provider_key', { keyRef: keyRefOf(provider) });
  return found === true;
}

/**
 * The stored key as the page may know it: never. Keys stay in the credential store and only the host reads them,
 * for each relayed request; outside the host there is no store at all. Kept so callers have one answer to handle.
 */
export function getProviderKey(_provider: ProviderKeyTarget): Promise<string | undefined> {
  return Promise.resolve(undefined);
}

function removeLegacyProviderSecrets(): number {
  const store = storage();
  if (!store) return 0;
  const keys: string[] = [];
  for (let i = 0; i < store.length; i += 1) {
    const key = store.key(i);
    if (key !== null && key.startsWith(LEGACY_PROVIDER_SECRET_PREFIX)) keys.push(key);
  }
  for (const key of keys) store.removeItem(key);
  return keys.length;
}

/** Clears the keys of the given providers, each distinct key reference once, and every legacy cache entry. */
export async function clearProviderKeys(providers: readonly ProviderKeyTarget[]): Promise<ClearProviderKeysSummary> {
  const keyRefs = [...new Set(providers.map(keyRefOf).filter((keyRef) => keyRef !== ''))];
  const summary: ClearProviderKeysSummary = {
    requested: keyRefs.length,
    cleared: 0,
    failed: 0,
    failedKeyRefs: [],
    errors: [],
  };
  const inHost = hasHostBridge();
  for (const keyRef of keyRefs) {
    let failure: string | null = null;
    if (inHost) {
      try {
        const answer: unknown = await invoke('clear_provider_key', { keyRef });
        if (typeof answer !== 'boolean') failure = `${keyRef}: clear_provider_key returned ${String(answer)}`;
      } catch (error) {
        failure = `${keyRef}: ${messageOf(error)}`;
      }
    }
    storage()?.removeItem(LEGACY_SECRET_PREFIX + keyRef);
    if (failure === null) {
      summary.cleared += 1;
    } else {
      summary.failed += 1;
      summary.failedKeyRefs.push(keyRef);
      summary.errors.push(failure);
    }
  }
  removeLegacyProviderSecrets();
  return summary;
}

/** Inside the host, deletes the key cache older versions kept in local storage; answers how many entries went. */
export function clearFallbackProviderSecretsForPublishedRuntime(): number {
  if (!hasHostBridge()) return 0;
  return removeLegacyProviderSecrets();
}
