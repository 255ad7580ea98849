// The provider list as the shell holds it. The catalog module repairs and merges the lists; until the
// shell is wired to it, the stored list is kept as stored, one entry per id.

export interface ShellProvider {
  id: string;
  name?: string;
  [key: string]: unknown;
}

const isProvider = (value: unknown): value is ShellProvider =>
  value !== null && typeof value === 'object' && typeof (value as { id?: unknown }).id === 'string' && (value as { id: string }).id.trim() !== '';

export function normalizeShellProviders(list: readonly unknown[]): ShellProvider[] {
  const byId = new Map<string, ShellProvider>();
  for (const item of list) if (isProvider(item) && !byId.has(item.id)) byId.set(item.id, item);
  return [...byId.values()];
}

export function builtInShellProviders(): ShellProvider[] {
  return [];
}

export function mergeShellProviders(stored: readonly unknown[]): ShellProvider[] {
  return normalizeShellProviders([...stored, ...builtInShellProviders()]);
}
