import { describe, expect, it } from 'vitest';
import { presetAgentProfiles } from '../../runtime/agents';
import {
  APPAREL_POLICY,
  GENERIC_POLICY,
  PHONE_CASE_POLICY,
  agentSummary,
  buildRowPrompt,
  readAgentBlock,
  resolveReferencePolicy,
  uploadHints,
} from './referencePolicy';

const agent = (name: string, systemPrompt: string) => ({ name, systemPrompt });

describe('reference policy', () => {
  it.each([
    ['no agent', null, GENERIC_POLICY.id],
    ['generic agent', agent('套版助手', '把图一主体放入图二场景。'), GENERIC_POLICY.id],
    ['phone case by name', agent('手机壳套版', '保持主体。'), PHONE_CASE_POLICY.id],
    ['phone case in English', agent('A', 'Adapt the phone case to the target model.'), PHONE_CASE_POLICY.id],
    ['apparel by prompt', agent('A', '把上衣穿到模特身上。'), APPAREL_POLICY.id],
    ['apparel in English', agent('A', 'fashion try-on'), APPAREL_POLICY.id],
    [
      'fenced block',
      agent('A', '说明\n```json REFERENCE_ROLE_POLICY\n{"id":"mug","label":"杯子","image1Role":" 杯子主体 "}\n```'),
      'mug',
    ],
    ['line block', agent('A', 'REFERENCE_ROLE_POLICY：{"id":"lamp",\n"label":"灯"}\n# 其它'), 'lamp'],
    [
      'image_2 block is ignored for keywords',
      agent('手机壳', 'REFERENCE_ROLE_POLICY: {"id":"x","productSubject":"image_2"}'),
      PHONE_CASE_POLICY.id,
    ],
    ['broken JSON falls back', agent('A', 'REFERENCE_ROLE_POLICY: {id: mug}'), GENERIC_POLICY.id],
    [
      'code is never run',
      agent('A', 'REFERENCE_ROLE_POLICY: (function(){ globalThis.__ran = 1; return {} })()'),
      GENERIC_POLICY.id,
    ],
  ])('%s → %s', (_case, value, id) => {
    expect(resolveReferencePolicy(value).id).toBe(id);
    expect((globalThis as { __ran?: number }).__ran).toBeUndefined();
  });

  it('fills a custom block with its defaults and trimmed roles', () => {
    const policy = resolveReferencePolicy(
      agent('A', 'REFERENCE_ROLE_POLICY: {"sourceImageRole":" 杯子主体 ","negativeRules":[" 不要变形 ", 3, ""]}'),
    );
    expect(policy).toMatchObject({
      id: 'custom-agent-policy',
      label: 'Agent 自定义参考图策略',
      mode: 'custom_reference_policy',
      image1Role: '杯子主体',
      image2Role: '构图或场景参考',
      negativeRules: ['不要变形'],
      defaultRequirement: '将图一商品主体自然套入图二竞品图语境中。',
    });
  });

  it('keeps the default agent on the generic policy', () => {
    const preset = presetAgentProfiles().find((item) => item.id === 'competitor-template-agent')!;
    expect(resolveReferencePolicy(preset).id).toBe(GENERIC_POLICY.id);
  });

  it.each([
    [agent('手机壳', ''), '上传手机壳商品图，保留颜色、材质、边框、厚度、纹理和图案。'],
    [agent('A', 'UPLOAD_HINTS: {"image1Hint":"传杯子","image2Hint":"传桌面"}'), '传杯子'],
    [agent('A', 'UPLOAD_HINTS: {"image1Hint":"只有一个"}'), '上传需要保留和生成的商品主体。'],
  ])('upload hints of %j', (value, source) => {
    expect(uploadHints(value, resolveReferencePolicy(value)).sourceHint).toBe(source);
  });

  it('reads blocks only as JSON objects', () => {
    expect(readAgentBlock('UPLOAD_HINTS: [1,2]', 'UPLOAD_HINTS')).toBeUndefined();
    expect(readAgentBlock('```UPLOAD_HINTS\n{"a":1}\n```', 'UPLOAD_HINTS')).toEqual({ a: 1 });
  });
});

describe('row prompt', () => {
  it('lists the phone-case extraction and uses the default requirement when the row has none', () => {
    const prompt = buildRowPrompt({
      agentName: '手机壳 Agent',
      policy: PHONE_CASE_POLICY,
      summary: '',
      requirement: '  ',
      ratio: '1:1',
    }).split('\n');
    expect(prompt).toContain(
      '仅从图二提取：摄像头数量；摄像头排列；镜头区域结构；镜头圈位置；闪光灯位置；按键位置；孔位关系；机型比例。',
    );
    expect(prompt).toContain(`用户补充要求：${PHONE_CASE_POLICY.defaultRequirement}`);
    expect(prompt.some((line) => line.startsWith('必须保留图二'))).toBe(false);
    expect(prompt.at(-1)).toBe('不要生成前后对比图，不要拼贴，不要多宫格，不要添加说明文字。');
  });

  it('summarises the agent with category notes and relevant lines only', () => {
    const summary = agentSummary(
      agent(
        '鞋子套版',
        '你是鞋子套版助手。\n# Workflow\n- 保持材质\n# 要点\n1. 鞋底纹理必须清晰\n- 输出格式：JSON\n- API Key 不要出现',
      ),
    );
    expect(summary).toBe('鞋类主体需保留鞋型、鞋底、鞋面材质、走线、配色和左右脚透视关系。；鞋底纹理必须清晰');
  });
});
