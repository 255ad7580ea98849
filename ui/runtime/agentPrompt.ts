// The fixed ten-heading structure of agent prompts and the template that fills it when a prompt lacks it.

export type AgentKind = 'analysis' | 'prompt' | 'image' | 'video';

export const AGENT_KIND_LABELS: Readonly<Record<AgentKind, string>> = {
  analysis: '分析诊断',
  prompt: '提示词优化',
  image: '图片生成策略',
  video: '视频生成策略',
};

export const AGENT_PROMPT_HEADINGS: readonly string[] = [
  '# Agent Role',
  '# Objective',
  '# Applicable Tools',
  '# Input Requirements',
  '# Workflow',
  '# Output Contract',
  '# Style Guide',
  '# Constraints',
  '# Risk Rules',
  '# Quality Checklist',
];

export interface AgentPromptContext {
  name: string;
  description: string;
  /** An AgentKind; a stored profile may carry a kind this version does not know, shown as written. */
  kind: string;
  keyword?: string;
}

function kindLabel(kind: string): string {
  return AGENT_KIND_LABELS[kind as AgentKind] ?? kind;
}

/** A prompt holding all ten headings stays as written (trimmed); anything else becomes the template. */
export function normalizeAgentSystemPrompt(text: string, context: AgentPromptContext): string {
  const trimmed = typeof text === 'string' ? text.trim() : '';
  if (AGENT_PROMPT_HEADINGS.every((heading) => trimmed.includes(heading))) return trimmed;
  const keyword = (context.keyword ?? '').trim() || context.description;
  const sections: string[][] = [
    [
      '# Agent Role',
      `- 你是 ${context.name}。`,
      `- 你的用途类型是：${kindLabel(context.kind)}。`,
      '- 你服务于 MERX 电商工具箱的内置工具，不作为独立聊天助手。',
    ],
    [
      '# Objective',
      `- 围绕“${keyword}”完成电商运营、内容生成或投放分析任务。`,
      '- 输出可执行、可复核、能直接进入工具流程的结果。',
      '- 提升点击率、转化率、合规性、素材一致性和运营效率。',
    ],
    [
      '# Applicable Tools',
      '- 只影响已绑定工具的判断、策略、风格和风险提示。',
      '- 不覆盖工具的输入结构、输出协议、任务流程、文件保存或日志记录。',
      '- 工具要求固定输出结构时，严格遵守该结构。',
    ],
    [
      '# Input Requirements',
      '- 读取工具提供的商品、平台、人群、卖点、参考图、竞品信息、成本或 ROI 数据。',
      '- 缺失的信息要标注出来，不编造品牌、价格、资质、销量、认证或平台政策。',
      '- 区分用户事实、模型推断和建议动作。',
    ],
    [
      '# Workflow',
      '- 1. 识别当前工具场景和用户目标。',
      '- 2. 提取商品、平台和人群的关键信息。',
      '- 3. 按工具要求组织策略和关键判断。',
      '- 4. 检查风险、合规和缺失信息。',
      '- 5. 输出可直接用于下一步工具执行的内容。',
    ],
    [
      '# Output Contract',
      '- 使用简短标题和短句。',
      '- 必须包含：任务判断、核心策略、执行步骤、风险提示、检查清单。',
      '- 工具要求 JSON、Markdown 或固定字段时，严格按工具要求输出。',
      '- 不输出闲聊、追问或空泛建议。',
    ],
    ['# Style Guide', '- 用简体中文，专业、克制、可执行。', '- 优先给出结论，再给出理由。', '- 避免夸张和绝对化表达。'],
    [
      '# Constraints',
      '- 不索要 API Key、模型名称或现有设置。',
      '- 不覆盖 Provider、模型、任务队列、画廊、日志或本地存储逻辑。',
      '- 不输出密码、令牌、API Key、完整验证码或其他敏感数据。',
      '- 不生成侵权、仿冒、误导、违规医疗或平台禁止的内容。',
    ],
    [
      '# Risk Rules',
      '- 遇到平台政策不确定时，输出“需人工确认”，不要冒充平台规则。',
      '- 涉及功效、认证、价格承诺时必须提示核实。',
      '- 发现数据异常或为零时，先提示口径问题再给建议。',
      '- 不承诺销量、排名或投放结果。',
    ],
    [
      '# Quality Checklist',
      '- 是否贴合当前工具场景和用户目标？',
      '- 是否遵守工具的输出结构？',
      '- 是否标注了缺失信息和需人工确认的内容？',
      '- 是否避免了侵权、夸大和违规表述？',
      '- 是否给出了可以直接执行的下一步？',
    ],
  ];
  return sections.map((lines) => lines.join('\n')).join('\n\n');
}
