import { describe, expect, it } from 'vitest';
import type { ReferenceImage } from '../shared/pipeline';
import {
  LANG_EN,
  LANG_ZH,
  MARKETING_PLATFORMS,
  buildPicturePrompt,
  buildScenario,
  defaultRatio,
  findPlatform,
  findPurpose,
  findStyle,
  normalizeCount,
  productLabel,
  scenarioProfile,
} from './marketingModel';
import { blockingReason, buildChecks, statusChips, type CheckInput } from './marketingChecks';
import { fitSlots } from './marketingSlots';
import { captionSystemMessage, optimizeDocument, optimizeSystemMessage } from './marketingDocuments';

describe('platform choices', () => {
  it.each([
    ['xiaohongshu', '3:4', LANG_ZH, '小红书营销图片', '小红书'],
    ['douyin', '9:16', LANG_ZH, '抖音营销图片', '抖音电商'],
    ['wechat', '16:9', LANG_ZH, '公众号营销图片', '公众号'],
    ['tiktok', '9:16', LANG_EN, 'TikTok营销图片', 'TikTok'],
    ['instagram', '4:5', LANG_EN, 'Instagram营销图片', 'Instagram'],
    ['facebook', '1.91:1', LANG_EN, 'Facebook营销图片', 'Facebook'],
  ])('%s: ratio %s, language %s, scenario %s, record platform %s', (id, ratio, language, label, recordPlatform) => {
    const platform = findPlatform(id)!;
    expect(defaultRatio(platform.id)).toBe(ratio);
    expect(platform.language).toBe(language);
    const scenario = buildScenario(platform, findPurpose('marketing'));
    expect(scenario.label).toBe(label);
    expect(scenario.id).toBe(`${id}-marketing`);
    expect(scenarioProfile(scenario, platform).id).toBe(recordPlatform);
  });

  it.each([
    ['xiaohongshu', 'cover', 'xiaohongshu-cover'],
    ['douyin', 'cover', 'douyin-cover'],
    ['wechat', 'cover', 'wechat-hero'],
    ['tiktok', 'cover', 'tiktok-cover'],
    ['facebook', 'campaign', 'facebook-campaign'],
  ])('scenario id of %s × %s is %s', (platform, purpose, id) => {
    expect(buildScenario(findPlatform(platform)!, findPurpose(purpose)).id).toBe(id);
  });

  it('other purposes keep their own ratio on every platform', () => {
    expect(MARKETING_PLATFORMS.map((platform) => defaultRatio(platform.id, 'post'))).toEqual(Array(6).fill('1:1'));
    expect(defaultRatio('douyin', 'campaign')).toBe('1.91:1');
  });

  it('the scenario objective carries the platform tone', () => {
    const scenario = buildScenario(findPlatform('douyin')!, findPurpose('marketing'));
    expect(scenario.objective).toBe(
      '根据卖点与画面要求生成可用于平台发布、封面、活动或配图的卖货图片。 平台语气：强钩子、短句、首屏停留。',
    );
    expect(scenario.textRole).toBe('平台适配的短标题、卖点短句或发布配文；短视频封面标题、利益点、行动提示');
  });
});

describe('parameters', () => {
  it.each([
    [3, 3],
    [2.6, 3],
    ['7', 7],
    [0, 1],
    [-4, 1],
    [900, 500],
    ['abc', 2],
    [undefined, 2],
    [Number.NaN, 2],
  ])('count %s reads as %s', (value, expected) => {
    expect(normalizeCount(value)).toBe(expected);
  });

  it.each([
    ['商品：防晒衣\n轻薄透气', '防晒衣'],
    ['商品/保温杯', '保温杯'],
    ['  露营灯 USB 充电  ', '露营灯 USB 充电'],
    ['', '营销图'],
    ['一二三四五六七八九十一二三四五六七八九十一二三四五六', '一二三四五六七八九十一二三四五六七八九十一二三四'],
  ])('product label of %j is %s', (brief, label) => {
    expect(productLabel(brief)).toBe(label);
  });

  it('keeps exactly count slots and renumbers empty titles', () => {
    let n = 0;
    const uuid = () => `u${(n += 1)}`;
    const slots = fitSlots(
      [
        { id: 'a', title: '结果 5', state: 'empty' },
        { id: 'b', title: '小红书营销图片 02', state: 'ready' },
      ],
      3,
      uuid,
    );
    expect(slots.map((slot) => slot.title)).toEqual(['结果 1', '小红书营销图片 02', '结果 3']);
    expect(fitSlots(slots, 1).map((slot) => slot.id)).toEqual(['a']);
  });
});

describe('picture prompt', () => {
  const base = {
    mode: 'text' as const,
    platform: findPlatform('xiaohongshu')!,
    scenario: buildScenario(findPlatform('xiaohongshu')!, findPurpose('marketing')),
    style: findStyle('clean'),
    ratio: '3:4',
    language: LANG_ZH,
  };

  it('builds the lines of a text-to-image prompt without readable text', () => {
    const prompt = buildPicturePrompt({ ...base, brief: '商品：防晒衣\n清爽', pictureBrief: '海边通勤的防晒衣' }).split(
      '\n',
    );
    expect(prompt[0]).toBe('生成一张小红书可用的小红书营销图片。');
    expect(prompt[1]).toBe('核心画面：海边通勤的防晒衣');
    expect(prompt[2]).toBe('主体：防晒衣');
    expect(prompt).toContain('生成模式：文生图，根据核心画面补全真实商业场景。');
    expect(prompt).toContain('画面文字：默认不生成可读文字或大段文案，只预留干净留白。');
    expect(prompt).toContain('画面比例：3:4');
  });

  it.each(['加一行标题', 'headline on top', '留出文案区域'])(
    'asks for a little text when the core mentions it: %s',
    (core) => {
      expect(buildPicturePrompt({ ...base, mode: 'image', brief: core, pictureBrief: core })).toContain(
        '画面文字：仅保留用户明确要求的少量文字，文字区域清晰，不遮挡主体。',
      );
    },
  );

  it('has no subject line when the label is the core', () => {
    expect(buildPicturePrompt({ ...base, brief: '防晒衣', pictureBrief: '防晒衣' })).not.toContain('主体：');
  });
});

describe('checks', () => {
  const now = Date.parse('2026-06-01T00:00:00.000Z');
  const ref = (over: Partial<ReferenceImage>): ReferenceImage => ({
    id: 'r',
    name: 'r.png',
    mime: 'image/png',
    size: 10,
    localPath: '/ws/r.png',
    previewUrl: '',
    ...over,
  });
  const expired = ref({
    localPath: 'browser-session:remote-reference:r',
    remoteUrl: 'https://x/r.png',
    remoteProvider: 'apimart',
    remoteExpiresAt: '2026-06-01T00:01:00.000Z',
  });
  const input = (over: Partial<CheckInput>): CheckInput => ({
    route: { providerId: 'apimart', providerName: 'APIMart', model: 'gpt-image-2', keyReady: true },
    storageReady: true,
    agent: { name: '商品图提示词 Agent', fellBack: false },
    brief: '防晒衣',
    mode: 'text',
    references: [],
    referenceSizeLimitMb: 50,
    count: 1,
    ratio: '3:4',
    resolution: '1k',
    running: false,
    nowMs: now,
    ...over,
  });
  const codes = (over: Partial<CheckInput>) =>
    Object.fromEntries(buildChecks(input(over)).map((item) => [item.id, item.code]));

  it.each([
    [{}, 'provider', 'provider.ready'],
    [{ route: undefined }, 'provider', 'provider.route_missing'],
    [
      { route: { providerId: 'openai', providerName: 'OpenAI', model: 'gpt-image-2', keyReady: true } },
      'api',
      'api.task_image_unsupported',
    ],
    [{ storageReady: false }, 'storage', 'storage.unavailable'],
    [{ agent: { fellBack: false, missingReason: 'no-agents' as const } }, 'agent', 'agent.missing'],
    [
      { agent: { name: 'A', fellBack: true, missingReason: 'selected-unavailable' as const } },
      'agent',
      'agent.fallback',
    ],
    [{ brief: '  ' }, 'brief', 'brief.missing'],
    [{ mode: 'image' as const }, 'reference', 'reference.required_missing'],
    [{ mode: 'image' as const, references: [expired] }, 'reference', 'reference.remote_expired'],
    [{ mode: 'text' as const, references: [expired] }, 'reference', 'reference.partial_remote_expired'],
    [
      { mode: 'image' as const, references: [ref({ localPath: 'browser-session:x' })] },
      'reference',
      'reference.unavailable',
    ],
    [{ mode: 'image' as const, references: [ref({ size: 60 * 1024 * 1024 })] }, 'reference', 'reference.size_exceeded'],
    [{ mode: 'image' as const, references: [ref({})] }, 'reference', 'reference.ready'],
    [{ count: 0 }, 'params', 'params.invalid'],
    [{ ratio: '2:1' }, 'params', 'params.invalid'],
    [{ running: true }, 'running', 'runtime.busy'],
  ])('%j gives %s %s', (over, id, code) => {
    expect(codes(over)[id]).toBe(code);
  });

  it('an expired restored reference blocks image mode with the expiry text', () => {
    expect(blockingReason(buildChecks(input({ mode: 'image', references: [expired] })))).toBe(
      '有 1 张参考图远程 URL 已过期且没有可重新上传的本地来源，请重新选择图片。',
    );
    expect(blockingReason(buildChecks(input({ references: [expired] })))).toBeUndefined();
  });

  it('shows the system chip as ready, then the first blocked system check', () => {
    const ready = statusChips(buildChecks(input({})), 'text');
    expect(ready[0].label).toBe('系统就绪');
    expect(ready.map((chip) => chip.label)).toEqual(['系统就绪', '生成 Agent', '营销需求', '参数']);
    expect(statusChips(buildChecks(input({ storageReady: false })), 'image')[0].detail).toBe(
      '本地工作区未就绪，无法保存生成图片。',
    );
    expect(statusChips(buildChecks(input({ mode: 'image', references: [ref({})] })), 'image')[3].label).toBe('参考图');
  });
});

describe('text model documents', () => {
  const platform = findPlatform('tiktok')!;
  const purpose = findPurpose('marketing');
  const doc = optimizeDocument({
    mode: 'image',
    platform,
    purpose,
    scenario: buildScenario(platform, purpose),
    language: LANG_EN,
    ratio: '9:16',
    resolution: '2k',
    count: 2,
    referenceCount: 1,
    userBrief: '防晒衣',
  });

  it('names the task, schema and user brief', () => {
    expect(doc).toMatchObject({
      task: '根据营销生图工具参数优化用户卖点与画面要求，只返回严格 JSON。',
      tool: '营销生图',
      platform: 'TikTok',
      platformTone: platform.tone,
      userBrief: '防晒衣',
      referenceCount: 1,
    });
    expect((doc.rules as string[]).length).toBe(6);
  });

  it.each([
    [optimizeSystemMessage, '你是 MERX 电商工具箱的营销生图智能优化器。', '它只能补充营销生图理解和风险边界'],
    [captionSystemMessage, '你是 MERX 电商工具箱的营销生图配文助手。', '它只能补充平台语气、卖货风险和表达边界'],
  ])('system message adds the enabled agent only', (build, first, agentLine) => {
    expect(build(null).startsWith(first)).toBe(true);
    expect(build(null)).not.toContain(agentLine);
    expect(build({ enabled: true, systemPrompt: '只写种草' })).toContain(
      `${agentLine}，不能覆盖本次 JSON 输出协议：\n只写种草`,
    );
    expect(build({ enabled: false, systemPrompt: '只写种草' })).not.toContain('只写种草');
  });
});
