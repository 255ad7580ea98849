import { describe, expect, it } from 'vitest';
import { readToolDraft, toolDraftConfigs, toolDraftKey, type DraftStorage } from '../shared/drafts';
import { acceptImageSetDraft, briefWithBrand, draftDocument, isUnusablePhoto, readLanguage } from './draft';

function memoryStorage(entries: Record<string, string>): DraftStorage & { entries: Record<string, string> } {
  return {
    entries,
    getItem: (key) => entries[key] ?? null,
    setItem: (key, value) => {
      entries[key] = value;
    },
    removeItem: (key) => {
      delete entries[key];
    },
  };
}

describe('image-set draft', () => {
  it.each([
    ['英语 / English / 全球', '英语 / English / 全球'],
    ['English / Global', '英语 / English / 全球'],
    ['Español / Global', '西班牙语 / Español / 全球'],
    ['Klingon', '简体中文 / Chinese Simplified / 中国大陆'],
    [42, '简体中文 / Chinese Simplified / 中国大陆'],
  ])('language %j reads as %j', (stored, language) => {
    expect(readLanguage(stored)).toBe(language);
  });

  it.each([
    ['', '德芙', '自有品牌/包装文字：德芙'],
    ['巧克力', '德芙', '巧克力\n自有品牌/包装文字：德芙'],
    ['德芙巧克力', '德芙', '德芙巧克力'],
    ['巧克力', '  ', '巧克力'],
  ])('brief %j with brand %j', (brief, brand, merged) => {
    expect(briefWithBrand(brief, brand)).toBe(merged);
  });

  it('refuses other versions and fills a sparse version 1 document with defaults', () => {
    expect(acceptImageSetDraft({ version: 2 })).toBeNull();
    expect(acceptImageSetDraft('x')).toBeNull();
    const draft = acceptImageSetDraft({
      version: 1,
      template: 'bogus',
      resolution: '8k',
      planSource: 'weird',
      planOpen: true,
    });
    expect(draft).toMatchObject({
      template: 'none',
      resolution: '1k',
      planSource: 'local_default',
      planOpen: false,
      productImages: [],
    });
    expect(draft?.rows.map((row) => row.count)).toEqual([4, 2, 0, 0]);
    expect(draft?.imageRecipes).toHaveLength(6);
  });

  it('keeps stored recipes and photos, and marks browser-session photos unusable', () => {
    const draft = acceptImageSetDraft({
      version: 1,
      selectedModuleIds: ['hero-cover', 'white-compliance'],
      imageRecipes: [{ outputType: 'main', index: 0, recipeId: 'main-shelf-hero', title: '我的封面' }],
      productImages: [
        {
          id: 'ref_a',
          name: 'a.png',
          mime: 'image/png',
          size: 5,
          localPath: '/ws/references/a.png',
          remoteUrl: 'javascript:alert(1)',
        },
        { id: 'ref_b', name: 'b.png', localPath: 'browser-session:b.png' },
        { name: 'no id' },
      ],
    });
    expect(draft?.imageRecipes.map((recipe) => [recipe.recipeId, recipe.title])).toEqual([
      ['main-shelf-hero', '我的封面'],
      ['white-compliance', '平台白底图'],
    ]);
    expect(draft?.productImages.map((photo) => [photo.id, photo.remoteUrl, isUnusablePhoto(photo)])).toEqual([
      ['ref_a', undefined, false],
      ['ref_b', undefined, true],
    ]);
  });

  it('is imported from the legacy key and written under the versioned key', () => {
    const config = toolDraftConfigs['main-image'];
    const storage = memoryStorage({
      'merx-image-suite-draft-v1': JSON.stringify({ version: 1, productName: '旧草稿' }),
    });
    const read = readToolDraft(config, acceptImageSetDraft, storage);
    expect(read).toMatchObject({
      migrated: true,
      sourceKey: 'merx-image-suite-draft-v1',
      draft: { productName: '旧草稿' },
    });
    expect(JSON.parse(storage.entries[toolDraftKey(config)])).toMatchObject({ version: 1, productName: '旧草稿' });
  });

  it('stores photos without the picked file or preview', () => {
    const base = acceptImageSetDraft({ version: 1 });
    if (!base) throw new Error('draft expected');
    const document = draftDocument(
      {
        ...base,
        productImages: [
          {
            id: 'r',
            name: 'a',
            mime: 'image/png',
            size: 1,
            localPath: '/ws/a.png',
            previewUrl: 'blob:x',
            file: { name: 'a', arrayBuffer: () => Promise.resolve(new ArrayBuffer(1)) },
          },
        ],
      },
      new Date('2026-01-01T00:00:00Z'),
    );
    expect((JSON.parse(JSON.stringify(document)) as { productImages: unknown }).productImages).toEqual([
      { id: 'r', name: 'a', mime: 'image/png', size: 1, localPath: '/ws/a.png', previewUrl: '' },
    ]);
    expect(document.updatedAt).toBe('2026-01-01T00:00:00.000Z');
  });
});
