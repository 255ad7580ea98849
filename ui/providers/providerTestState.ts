// The outcome of each provider's last connection test in this session, shared by the card that ran it and the
// badges that show a provider's state (a saved key alone does not say the provider answers).
import { useSyncExternalStore } from 'react';

export type ProviderTestOutcome = 'passed' | 'failed';

const outcomes = new Map<string, ProviderTestOutcome>();
const listeners = new Set<() => void>();

export function recordProviderTest(providerId: string, outcome: ProviderTestOutcome): void {
  if (outcomes.get(providerId) === outcome) return;
  outcomes.set(providerId, outcome);
  for (const listener of [...listeners]) listener();
}

/** Forgets a provider's last test, e.g. once its Base URL or key has changed. */
export function clearProviderTest(providerId: string): void {
  if (!outcomes.delete(providerId)) return;
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useProviderTestOutcome(providerId: string): ProviderTestOutcome | undefined {
  return useSyncExternalStore(subscribe, () => outcomes.get(providerId));
}

export interface KeyBadge {
  text: string;
  tone: 'ok' | 'warn' | 'danger';
}

/** The key badge: whether a key is saved and, once tested, how the last test went. */
export function keyBadge(keyReady: boolean, outcome: ProviderTestOutcome | undefined): KeyBadge {
  if (!keyReady) return { text: '未配置 Key', tone: 'warn' };
  if (outcome === 'failed') return { text: 'Key 已保存 · 上次测试失败', tone: 'danger' };
  if (outcome === 'passed') return { text: 'Key 已保存 · 上次测试成功', tone: 'ok' };
  return { text: 'Key 已保存', tone: 'ok' };
}
