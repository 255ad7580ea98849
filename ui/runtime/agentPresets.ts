// The preset agents (names, descriptions, system prompts) and the tool bindings they start with.
import type { AgentKind } from './agentPrompt';
import type { AgentProfile, ToolAgentBinding } from './agentTypes';
import { ROI_ANALYST_PROMPT } from './roiAnalystPrompt';

const PRESET_TIME = '2026-06-01T00:00:00.000Z';
export const LEGACY_ROI_PROMPT =
  '你是电商投放和利润诊断 Agent。基于商品价格、成本、平台费、广告费和 ROI 结果，给出简洁、可执行、可落地的经营建议。';

const MARKETING_IMAGE_PROMPT = [
  '你是电商卖货场景的营销生图 Agent，只服务营销生图工具。',
  '根据商品卖点、目标平台、输出语言、画面比例、清晰度和参考图，整理结构化的营销图片提示词。',
  '文生图时补全完整的商业画面；图生图时保持参考商品的主体、材质、颜色、包装和结构不变。',
  '只服务电商卖货场景，不处理 ROI 分析、电商套图、竞品套版或视频任务。',
  '同时给出封面文案和可直接发布的配文，适配小红书、抖音、公众号、TikTok、Instagram、Facebook 等平台。',
  '不使用夸大功效、虚假承诺、侵权品牌、水印、二维码、医疗或绝对化用语以及平台高风险词。',
].join('\n');

const COMPETITOR_TEMPLATE_PROMPT =
  '你是竞品图套版 Agent。图一提供需要迁移、替换或穿戴到场景中的商品主体，图二提供竞品的场景、人物、构图、姿态、机位、光影、背景和商业风格；' +
  '把图一主体自然融入图二场景，保证透视、阴影、接触关系、材质、比例和边缘正确；' +
  '不得复制竞品品牌、Logo、水印、文字、商标、二维码或任何侵权元素；人物姿态和穿戴物理表现保持自然。';

function preset(
  id: string,
  name: string,
  kind: AgentKind,
  toolScope: string[],
  scenarioTags: string[],
  description: string,
  systemPrompt: string,
  withPlatform: boolean,
): AgentProfile {
  const agent: AgentProfile = {
    id,
    name,
    description,
    kind,
    source: 'preset',
    version: 1,
    toolScope,
    platformScope: [],
    scenarioTags,
    createdAt: PRESET_TIME,
    updatedAt: PRESET_TIME,
    systemPrompt,
    enabled: true,
  };
  if (withPlatform) agent.defaultPlatformId = '';
  return agent;
}

export function presetAgentProfiles(): AgentProfile[] {
  return [
    preset(
      'roi-diagnosis-agent',
      'ROI 投放诊断 Agent',
      'analysis',
      ['roi-calculator'],
      ['roi', 'profit', 'ads'],
      '负责解释 ROI、利润率、保本广告费和投放风险，输出运营可执行建议。',
      ROI_ANALYST_PROMPT,
      false,
    ),
    preset(
      'image-prompt-agent',
      '商品图提示词 Agent',
      'prompt',
      ['main-image', 'custom-product-image'],
      ['image', 'prompt', 'product-image'],
      '负责把商品信息、平台规则和参考图要求整理成可生成的图片提示词。',
      '你是电商商品图提示词 Agent。根据商品卖点、平台规范和目标风格，生成结构化、低歧义的图片生成提示词。',
      true,
    ),
    preset(
      'marketing-image-agent',
      '营销生图 Agent',
      'prompt',
      ['text-to-image'],
      ['image', 'prompt', 'marketing-image', 'social-commerce'],
      '负责把卖货活动信息、平台语气、参考图和语言要求整理成营销图片提示词，并生成可复用发布配文。',
      MARKETING_IMAGE_PROMPT,
      true,
    ),
    preset(
      'competitor-template-agent',
      '竞品图套版 Agent',
      'image',
      ['competitor-template'],
      ['image', 'template', 'competitor'],
      '负责处理图一主体迁移到图二竞品场景的提示词约束，保持构图、光影、透视和合规边界。',
      COMPETITOR_TEMPLATE_PROMPT,
      true,
    ),
    preset(
      'video-planning-agent',
      '商品视频脚本 Agent',
      'video',
      ['text-to-video', 'image-to-video'],
      ['video', 'script'],
      '负责把商品卖点、平台风格和素材限制整理成文生视频或图生视频脚本。',
      '你是电商短视频脚本 Agent。根据商品卖点、平台人群、素材限制和视频目标，输出可用于视频生成模型的镜头脚本、画面描述和风险提示。',
      false,
    ),
  ];
}

export const PRESET_AGENT_IDS: ReadonlySet<string> = new Set(presetAgentProfiles().map((agent) => agent.id));

export function defaultToolAgentBindings(): ToolAgentBinding[] {
  return [
    ['roi-calculator', 'roi-diagnosis-agent'],
    ['main-image', 'image-prompt-agent'],
    ['custom-product-image', 'image-prompt-agent'],
    ['competitor-template', 'competitor-template-agent'],
    ['text-to-image', 'marketing-image-agent'],
    ['text-to-video', 'video-planning-agent'],
    ['image-to-video', 'video-planning-agent'],
  ].map(([toolId, agentId]) => ({ toolId, agentId, isDefault: true }));
}
