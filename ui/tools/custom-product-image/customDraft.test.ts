import { describe, expect, it } from 'vitest';
import { acceptCustomDraft, customDraftDocument } from './customDraft';

describe('custom-product draft', () => {
  it('restores leniently: mode, type, results and references', () => {
    expect(acceptCustomDraft({ version: 2 })).toBeNull();
    const draft = acceptCustomDraft({
      version: 1,
      mode: 'weird',
      customizationType: 'nope',
      printPreview: {
        id: 'print-preview',
        title: '白底正视图预览',
        state: 'running',
        remoteUrl: 'https://x/p.png',
        filePath: '/ws/p.png',
      },
      printHighRes: { title: 'no id' },
      basicResults: [],
      references: [
        { id: 'a', kind: 'print-product', localPath: '/ws/a.png' },
        { id: 'b', kind: 'pattern', localPath: 'browser-session:b' },
        { id: 'c', localPath: '/ws/c.png' },
        { id: 'd', kind: 'basic-product' },
      ],
    })!;
    expect([draft.mode, draft.customizationType]).toEqual(['print', 'logo']);
    expect(draft.printPreview).toEqual({
      id: 'print-preview',
      title: '白底正视图预览',
      state: 'empty',
      remoteUrl: 'https://x/p.png',
      filePath: '/ws/p.png',
    });
    expect(draft.printHighRes).toBeNull();
    expect(draft.basicResults.map((slot) => slot.title)).toEqual(['正面定制效果', '侧面定制效果', '背面定制效果']);
    expect(draft.references.map((reference) => [reference.id, reference.previewUrl === ''])).toEqual([
      ['a', false],
      ['b', true],
    ]);
  });

  it('stores references without picked file or preview', () => {
    const stored = customDraftDocument({
      mode: 'basic',
      references: [
        {
          id: 'a',
          kind: 'pattern',
          name: 'a',
          mime: 'image/png',
          size: 1,
          localPath: '/ws/a.png',
          previewUrl: 'blob:a',
          file: { name: 'a', arrayBuffer: () => Promise.resolve(new ArrayBuffer(1)) },
        },
      ],
      printProductName: '',
      printPreview: null,
      printHighRes: null,
      printBackgroundResults: [],
      printPeopleResults: [],
      basicProductName: '杯子',
      customizationType: 'text',
      requirement: '',
      patternExtraction: null,
      basicResults: [],
      selectedResultId: '',
      backgroundResults: [],
      peopleResults: [],
    });
    expect(stored.references).toEqual([
      { id: 'a', kind: 'pattern', name: 'a', mime: 'image/png', size: 1, localPath: '/ws/a.png', previewUrl: '' },
    ]);
    expect(acceptCustomDraft(JSON.parse(JSON.stringify(stored)))).toMatchObject({
      mode: 'basic',
      customizationType: 'text',
      basicProductName: '杯子',
    });
  });
});
