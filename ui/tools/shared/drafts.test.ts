import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clearToolDraft,
  readToolDraft,
  toolDraftConfigs,
  toolDraftKey,
  writeToolDraft,
  type DraftStorage,
  type ToolDraftConfig,
} from './drafts';

class MemoryStorage implements DraftStorage {
  readonly items = new Map<string, string>();
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

// A storage that is full: every write fails.
class FullStorage extends MemoryStorage {
  override setItem(): void {
    throw new Error('QuotaExceededError');
  }
}

const roi = toolDraftConfigs['roi-calculator'];
const VERSIONED = 'merx-tool-draft:roi-calculator:default:v1';
const LEGACY = 'merx-roi-calculator-draft';

interface Draft {
  version: 1;
  platformId: string;
  productName: string;
}

// Accepts only version 1 drafts of the Amazon platform, filling in a missing product name.
const accept = (document: unknown): Draft | undefined => {
  if (typeof document !== 'object' || document === null) return undefined;
  const record = document as Record<string, unknown>;
  if (record.version !== 1 || record.platformId !== 'amazon') return undefined;
  return {
    version: 1,
    platformId: 'amazon',
    productName: typeof record.productName === 'string' ? record.productName : '',
  };
};

const seeded = (entries: Record<string, unknown>): MemoryStorage => {
  const storage = new MemoryStorage();
  for (const [key, value] of Object.entries(entries)) {
    storage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
  }
  return storage;
};

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('draft keys', () => {
  it.each<[string, ToolDraftConfig, string]>([
    ['the ROI calculator', roi, VERSIONED],
    [
      'the competitor template',
      toolDraftConfigs['competitor-template'],
      'merx-tool-draft:competitor-template:default:v2',
    ],
    [
      'a scope with a blank and a slash',
      { toolId: 'x', scope: 'a b/c', version: 1, legacyKeys: [] },
      'merx-tool-draft:x:a_b_c:v1',
    ],
    ['an empty scope', { toolId: 'x', scope: '', version: 3, legacyKeys: [] }, 'merx-tool-draft:x:default:v3'],
    [
      'a scope outside ASCII',
      { toolId: 'x', scope: '草稿-1_😀', version: 1, legacyKeys: [] },
      'merx-tool-draft:x:__-1__:v1',
    ],
  ])('%s', (_name, config, key) => {
    expect(toolDraftKey(config)).toBe(key);
  });

  it('keeps the legacy keys of every tool', () => {
    expect(Object.values(toolDraftConfigs).map((config) => [config.toolId, config.version, config.legacyKeys])).toEqual(
      [
        ['roi-calculator', 1, ['merx-roi-calculator-draft']],
        ['main-image', 1, ['merx-image-suite-draft-v1']],
        ['custom-product-image', 1, ['merx-custom-product-image-draft-v1']],
        ['competitor-template', 2, ['merx-competitor-template-draft-v2']],
        ['text-to-image', 1, ['merx-text-to-image-draft-v1']],
      ],
    );
  });
});

describe('readToolDraft', () => {
  it('migrates a draft found only under the legacy key', () => {
    const storage = seeded({ [LEGACY]: { version: 1, platformId: 'amazon' } });
    const normalised: Draft = { version: 1, platformId: 'amazon', productName: '' };

    expect(readToolDraft(roi, accept, storage)).toEqual({ draft: normalised, sourceKey: LEGACY, migrated: true });
    // The normalised form is copied; the legacy key stays until the draft is cleared.
    expect(JSON.parse(storage.getItem(VERSIONED)!)).toEqual(normalised);
    expect(storage.getItem(LEGACY)).not.toBeNull();
    expect(readToolDraft(roi, accept, storage)).toEqual({ draft: normalised, sourceKey: VERSIONED, migrated: false });
  });

  it('prefers the versioned key', () => {
    const storage = seeded({
      [VERSIONED]: { version: 1, platformId: 'amazon', productName: '新' },
      [LEGACY]: { version: 1, platformId: 'amazon', productName: '旧' },
    });
    expect(readToolDraft(roi, accept, storage)).toMatchObject({ draft: { productName: '新' }, migrated: false });
  });

  it.each<[string, Record<string, unknown>]>([
    ['nothing stored', {}],
    ['a rejected legacy draft', { [LEGACY]: { version: 1, platformId: 'ozon' } }],
    ['invalid JSON everywhere', { [VERSIONED]: '{not json', [LEGACY]: 'undefined' }],
    ['a JSON value that is not an object', { [VERSIONED]: 'null', [LEGACY]: '42' }],
  ])('finds no draft with %s and writes nothing', (_name, entries) => {
    const storage = seeded(entries);
    const before = new Map(storage.items);
    expect(readToolDraft(roi, accept, storage)).toEqual({ draft: undefined, sourceKey: undefined, migrated: false });
    expect(storage.items).toEqual(before);
  });

  it('falls back to the legacy key when the versioned one is unparsable', () => {
    const storage = seeded({ [VERSIONED]: '{', [LEGACY]: { version: 1, platformId: 'amazon', productName: 'x' } });
    expect(readToolDraft(roi, accept, storage)).toMatchObject({ sourceKey: LEGACY, migrated: true });
  });

  it('treats a failure inside accept as no draft', () => {
    const storage = seeded({ [VERSIONED]: { version: 1 } });
    const throwing = (): Draft => {
      throw new Error('bad draft');
    };
    expect(readToolDraft(roi, throwing, storage).draft).toBeUndefined();
  });

  it('finds nothing where there is no storage', () => {
    expect(readToolDraft(roi, accept, undefined)).toEqual({ draft: undefined, sourceKey: undefined, migrated: false });
  });

  it('uses the web view’s local storage by default', () => {
    const storage = seeded({ [VERSIONED]: { version: 1, platformId: 'amazon', productName: '默认' } });
    vi.stubGlobal('localStorage', storage);
    expect(readToolDraft(roi, accept).draft?.productName).toBe('默认');
  });
});

describe('writeToolDraft and clearToolDraft', () => {
  it('stores the whole draft each time', () => {
    const storage = new MemoryStorage();
    expect(writeToolDraft(roi, { a: 1, b: 2 }, storage)).toBe(true);
    expect(writeToolDraft(roi, { a: 3 }, storage)).toBe(true);
    expect(storage.getItem(VERSIONED)).toBe('{"a":3}');
  });

  it('answers false and keeps the previous draft when storing fails', () => {
    const storage = new FullStorage();
    storage.items.set(VERSIONED, '{"a":1}');
    expect(writeToolDraft(roi, { a: 2 }, storage)).toBe(false);
    expect(storage.getItem(VERSIONED)).toBe('{"a":1}');
  });

  it.each<[string, unknown]>([
    ['nothing to store', undefined],
    ['a draft that cannot be written as JSON', { big: 1n }],
  ])('answers false for %s', (_name, draft) => {
    const storage = new MemoryStorage();
    expect(writeToolDraft(roi, draft, storage)).toBe(false);
    expect(storage.items.size).toBe(0);
  });

  it('removes the versioned and the legacy key, so the draft does not return through migration', () => {
    const draft = { version: 1, platformId: 'amazon', productName: 'x' };
    const storage = seeded({ [VERSIONED]: draft, [LEGACY]: draft, 'other-key': 'kept' });
    expect(clearToolDraft(roi, storage)).toBe(true);
    expect([...storage.items.keys()]).toEqual(['other-key']);
    expect(readToolDraft(roi, accept, storage).draft).toBeUndefined();
  });

  it('answers false without storage', () => {
    expect(writeToolDraft(roi, {}, undefined)).toBe(false);
    expect(clearToolDraft(roi, undefined)).toBe(false);
  });
});
