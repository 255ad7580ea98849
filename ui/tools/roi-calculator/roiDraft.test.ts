import { describe, expect, it } from 'vitest';
import { readToolDraft, toolDraftKey, type DraftStorage } from '../shared/drafts';
import { getPlatformProfile } from '../../core/platformProfiles';
import { acceptRoiDraft, lastRoiPlatformId, ROI_DRAFT_CONFIG } from './roiDraft';

const jd = getPlatformProfile('京东');

function memoryStorage(entries: Record<string, string>): DraftStorage {
  const map = new Map(Object.entries(entries));
  return {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
}

const document = {
  version: 1,
  platformId: '京东',
  providerId: 'apimart',
  productName: '杯子',
  skuMode: 'multi',
  values: { price: 88, junk: 'x' },
  skuRows: [{ sku: 'A' }],
  aiAnalysis: 'ok',
};

describe('ROI draft', () => {
  it('is accepted for its own platform and provider, overlaid on the defaults', () => {
    const draft = acceptRoiDraft(document, jd, 'apimart', () => 'new-id');
    expect(draft?.values.price).toBe(88);
    expect(draft?.values.cost).toBe(0);
    expect(draft?.values).not.toHaveProperty('junk');
    expect(draft?.skuRows).toEqual([expect.objectContaining({ id: 'new-id', sku: 'A', title: 'SKU 1' })]);
    expect(draft?.skuMode).toBe('multi');
  });

  it.each([
    ['another platform', { ...document, platformId: 'amazon' }, 'apimart'],
    ['another provider', document, 'backup'],
    ['another version', { ...document, version: 2 }, 'apimart'],
    ['not an object', [document], 'apimart'],
  ])('is refused under %s', (_name, stored, providerId) => {
    expect(acceptRoiDraft(stored, jd, providerId)).toBeUndefined();
  });

  it('migrates from the legacy key under the versioned key', () => {
    const storage = memoryStorage({ 'merx-roi-calculator-draft': JSON.stringify(document) });
    const read = readToolDraft(ROI_DRAFT_CONFIG, (value) => acceptRoiDraft(value, jd, 'apimart'), storage);
    expect(read.migrated).toBe(true);
    expect(storage.getItem(toolDraftKey(ROI_DRAFT_CONFIG))).toContain('"productName":"杯子"');
    expect(toolDraftKey(ROI_DRAFT_CONFIG)).toBe('merx-tool-draft:roi-calculator:default:v1');
  });
});

describe('the marketplace the calculator was last used on', () => {
  const key = toolDraftKey(ROI_DRAFT_CONFIG);
  it.each([
    ['a draft made on 京东', { [key]: JSON.stringify(document) }, '京东'],
    ['no draft', {}, undefined],
    ['an unknown marketplace', { [key]: JSON.stringify({ ...document, platformId: 'etsy' }) }, undefined],
    ['an unreadable draft', { [key]: '{' }, undefined],
    // Older keys are left to the calculator, which migrates them when it opens.
    ['only a legacy draft', { 'merx-roi-calculator-draft': JSON.stringify(document) }, undefined],
  ])('is read from %s', (_name, entries, expected) => {
    const storage = memoryStorage(entries);
    expect(lastRoiPlatformId(storage)).toBe(expected);
    expect(storage.getItem(key)).toBe(entries[key as keyof typeof entries] ?? null);
  });
});
