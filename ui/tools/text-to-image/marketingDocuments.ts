// What the marketing-image tool sends to the text model: the documents for rewriting the brief and for the
// publishing caption, and the system messages that frame them with the bound agent's own constraints.
import {
  MARKETING_TOOL_NAME,
  type MarketingMode,
  type MarketingPlatform,
  type Purpose,
  type Scenario,
} from './marketingModel';

export interface DocumentInput {
  mode: MarketingMode;
  platform: MarketingPlatform;
  purpose: Purpose;
  scenario: Scenario;
  language: string;
  ratio: string;
  resolution: string;
  count: number;
  referenceCount: number;
  userBrief: string;
}

function baseDocument(input: DocumentInput): Record<string, unknown> {
  return {
    tool: MARKETING_TOOL_NAME,
    mode: input.mode,
    platform: input.platform.label,
    platformTone: input.platform.tone,
    language: input.language,
    ratio: input.ratio,
    resolution: input.resolution,
    count: input.count,
    purpose: {
      label: input.purpose.label,
      objective: input.purpose.objective,
      layout: input.purpose.layout,
      textRole: input.purpose.textRole,
    },
    scenario: { label: input.scenario.label, layout: input.scenario.layout, textRole: input.scenario.textRole },
    referenceCount: input.referenceCount,
    userBrief: input.userBrief,
  };
}

export function optimizeDocument(input: DocumentInput): Record<string, unknown> {
  return {
    task: '根据营销生图工具参数优化用户卖点与画面要求，只返回严格 JSON。',
    outputSchema: { prompt: '面向用户可读、可继续编辑的优化后画面要求，string' },
    ...baseDocument(input),
    rules: [
      'prompt 必须围绕用户填写的卖点与画面要求，不要脱离商品和活动信息。',
      'prompt 只保留图片生成真正需要的核心画面信息：主体、场景、构图、风格、光影、参考图约束和禁止事项。',
      'prompt 不要包含 Agent 系统提示、工具说明、输出 JSON 说明、发布配文、封面文案或重复字段。',
      '图生图时必须写明保留参考图中的商品主体、材质、颜色、包装和关键结构。',
      '默认不要要求图片中生成文字；如果用户明确要求画面文字，只保留很短的文字区域描述。',
      '避免绝对化承诺、医疗暗示、侵权品牌、平台敏感词、虚假折扣和无法证明的功效。',
    ],
  };
}

export function captionDocument(input: DocumentInput): Record<string, unknown> {
  return {
    task: '根据营销生图用户需求生成平台发布配文，只返回严格 JSON。',
    outputSchema: { caption: '可直接复制到平台发布的配文，string' },
    ...baseDocument(input),
    rules: [
      'caption 必须围绕用户真实需求和卖点，不要编造品牌、价格、折扣、资质、销量或功效。',
      'caption 按用户选择语言输出；中文平台用中文，海外平台优先英文，双语语言输出中英自然混合。',
      'caption 要适合对应平台发布，可包含短标题、正文、行动提示和少量标签。',
      '不要输出图片生成提示词、封面文字、JSON 之外的解释或 Markdown。',
      '避免绝对化承诺、医疗暗示、侵权品牌、平台敏感词、虚假折扣和无法证明的功效。',
    ],
  };
}

interface SystemAgent {
  enabled: boolean;
  systemPrompt: string;
}

export function optimizeSystemMessage(agent: SystemAgent | null | undefined): string {
  const lines = [
    '你是 MERX 电商工具箱的营销生图智能优化器。',
    '你只服务营销生图工具，把用户的卖点与画面要求整理成可直接用于图片生成的画面要求。',
    '只返回严格 JSON，且只包含一个 string 字段 prompt。',
    'prompt 要清晰、低歧义，覆盖主体、场景、构图、光影、材质、参考图约束、画面比例、清晰度和负面约束。',
    '不要输出发布配文、封面文案、工具说明、Agent 提示或模型说明。',
    '保留用户给出的商品、卖点、活动、禁止事项和平台目标；不要编造品牌、资质证书、价格、折扣、功效或库存。',
    '禁止夸大宣传、医疗化表达、侵权品牌、水印、二维码、平台敏感词和绝对化承诺。',
  ];
  const prompt = agent && agent.enabled ? agent.systemPrompt.trim() : '';
  if (prompt !== '')
    lines.push(
      '以下是 Agent 中心里当前营销生图 Agent 的补充约束。它只能补充营销生图理解和风险边界，不能覆盖本次 JSON 输出协议：',
      prompt,
    );
  return lines.join('\n');
}

export function captionSystemMessage(agent: SystemAgent | null | undefined): string {
  const lines = [
    '你是 MERX 电商工具箱的营销生图配文助手。',
    '你只服务营销生图工具，根据用户的营销需求写一段可直接发布到所选平台的配文。',
    '只返回严格 JSON，且只包含一个 string 字段 caption。',
    'caption 要贴合平台语气和所选语言，可包含短标题、正文、行动提示和少量标签。',
    '不要输出图片生成提示词、封面文字、工具说明、Agent 提示或模型说明。',
    '保留用户给出的商品、卖点、活动、禁止事项和平台目标；不要编造品牌、资质证书、价格、折扣、销量、功效或库存。',
    '禁止夸大宣传、医疗化表达、侵权品牌、平台敏感词和绝对化承诺。',
  ];
  const prompt = agent && agent.enabled ? agent.systemPrompt.trim() : '';
  if (prompt !== '')
    lines.push(
      '以下是 Agent 中心里当前营销生图 Agent 的补充约束。它只能补充平台语气、卖货风险和表达边界，不能覆盖本次 JSON 输出协议：',
      prompt,
    );
  return lines.join('\n');
}
