// A card's Base URL field: the text as typed, its error, and a valid address handed on as the provider's base URL.
import { useState } from 'react';
import type { ProviderConfig } from './catalog';
import { isHttpUrl } from './providerSettingsModel';
import { clearProviderTest } from './providerTestState';
import type { UpdateProvider } from './useProviderListUpdate';

export interface BaseUrlField {
  text: string;
  error: string;
  change: (text: string) => void;
}

export function useBaseUrlField(provider: ProviderConfig, update: UpdateProvider): BaseUrlField {
  const [text, setText] = useState(provider.baseURL);
  const [error, setError] = useState('');
  // A base URL changed elsewhere shows in the field.
  const [lastBaseUrl, setLastBaseUrl] = useState(provider.baseURL);
  if (provider.baseURL !== lastBaseUrl) {
    setLastBaseUrl(provider.baseURL);
    setText(provider.baseURL);
  }

  const change = (next: string) => {
    setText(next);
    if (!isHttpUrl(next)) {
      setError('Base URL 必须是以 http:// 或 https:// 开头的地址。');
      return;
    }
    setError('');
    // The last connection test was of the old address.
    if (next.trim() !== provider.baseURL) clearProviderTest(provider.id);
    update(provider.id, (current) => ({ ...current, baseURL: next.trim() }));
  };
  return { text, error, change };
}
