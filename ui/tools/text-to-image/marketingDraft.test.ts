import { describe, expect, it } from 'vitest';
import { LANG_EN, LANG_ZH } from './marketingModel';
import { acceptMarketingDraft, marketingDraftDocument } from './marketingDraft';

const uuid = () => 'fixed';

describe('marketing draft', () => {
  it('rejects other versions', () => {
    expect(acceptMarketingDraft({ version: 2 })).toBeNull();
    expect(acceptMarketingDraft('x')).toBeNull();
  });

  it.each([
    [{ platformId: 'facebook' }, 'facebook', '1.91:1', LANG_EN],
    [{ scenarioId: 'douyin-cover' }, 'douyin', '9:16', LANG_ZH],
    [{ scenarioId: 'wechat-hero' }, 'wechat', '16:9', LANG_ZH],
    [{ scenarioId: 'weird' }, 'xiaohongshu', '3:4', LANG_ZH],
    [{ platformId: 'tiktok', ratio: '1:1', language: LANG_ZH }, 'tiktok', '1:1', LANG_ZH],
    [{ platformId: 'tiktok', ratio: '7:3', language: 'xx' }, 'tiktok', '9:16', LANG_EN],
  ])('%j restores platform %s, ratio %s, language %s', (fields, platform, ratio, language) => {
    const draft = acceptMarketingDraft({ version: 1, ...fields }, uuid)!;
    expect([draft.platformId, draft.ratio, draft.language, draft.purposeId]).toEqual([
      platform,
      ratio,
      language,
      'marketing',
    ]);
  });

  it('folds the older fields into the brief', () => {
    const draft = acceptMarketingDraft(
      {
        version: 1,
        productName: '防晒衣',
        targetAudience: '通勤女生',
        sellingPoints: '轻薄',
        prompt: '海边',
        count: 'x',
        styleId: 'nope',
        mode: 'image',
      },
      uuid,
    )!;
    expect(draft.sellingPoints).toBe('商品/主题：防晒衣\n目标人群：通勤女生\n轻薄\n海边');
    expect([draft.productName, draft.prompt, draft.count, draft.styleId, draft.mode]).toEqual([
      '',
      '',
      2,
      'clean',
      'image',
    ]);
  });

  it('keeps usable references, drops the rest and marks remote-only ones', () => {
    const draft = acceptMarketingDraft(
      {
        version: 1,
        references: [
          { id: 'a', name: 'a.png', localPath: '/ws/a.png' },
          { name: 'b.png', localPath: '', remoteUrl: 'https://cdn/b.png', remoteProvider: 'apimart' },
          { id: 'c', localPath: 'browser-session:c' },
          { id: 'd', localPath: 'data:image/png;base64,AAAA' },
          ...Array.from({ length: 9 }, (_, i) => ({ id: `x${i}`, localPath: `/ws/x${i}.png` })),
        ],
      },
      uuid,
    )!;
    expect(draft.references).toHaveLength(8);
    expect(draft.references[1]).toMatchObject({
      id: 'marketing_ref_fixed',
      localPath: 'browser-session:remote-reference:marketing_ref_fixed',
      remoteUrl: 'https://cdn/b.png',
    });
  });

  it('stores references without picked file or preview', () => {
    const file = { name: 'a.png', arrayBuffer: () => Promise.resolve(new ArrayBuffer(1)) };
    const stored = marketingDraftDocument({
      mode: 'image',
      platformId: 'xiaohongshu',
      purposeId: 'marketing',
      scenarioId: 'xiaohongshu-marketing',
      styleId: 'clean',
      ratio: '3:4',
      resolution: '1k',
      count: 1,
      language: LANG_ZH,
      productName: '',
      targetAudience: '',
      sellingPoints: '防晒衣',
      headline: '',
      prompt: '',
      references: [
        { id: 'a', name: 'a.png', mime: 'image/png', size: 1, localPath: '/ws/a.png', previewUrl: 'blob:x', file },
        {
          id: 'b',
          name: 'b.png',
          mime: 'image/png',
          size: 1,
          localPath: 'browser-session:b',
          previewUrl: 'data:image/png;base64,AA',
        },
      ],
      agentId: '',
    });
    expect(stored.references).toEqual([
      { id: 'a', name: 'a.png', mime: 'image/png', size: 1, localPath: '/ws/a.png', previewUrl: '' },
    ]);
    expect(acceptMarketingDraft(JSON.parse(JSON.stringify(stored)))?.sellingPoints).toBe('防晒衣');
  });
});
