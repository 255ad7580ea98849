// What the image set asks a text model for: the suite strategy, the planning request and the system message
// drawn from the bound agent.
import { AGENT_PROMPT_HEADINGS } from '../../runtime/agentPrompt';
import { findContentModule, type ContentModule, type VisualTemplate } from './catalogue';
import { OUTPUT_KIND_INFO } from '../shared/outputKinds';
import type { ImagePlatform, ReferenceImage } from '../shared/pipeline';
import { defaultRecipes, orderedRows, sortSelection, type ConfigRow } from './planning';

// ---------------------------------------------------------------------------------------------------------
// Suite strategy

export interface SuiteStrategy {
  productSummary: string;
  targetAudience: string;
  purchaseMotivation: string;
  purchaseConcerns: string[];
  platformStrategy: string;
  ctrStrategy: string;
  cvrStrategy: string;
  globalConsistencyRules: string[];
  whiteBackgroundRules: string[];
  readablePlan: string;
}

export function suiteStrategy(input: {
  productName: string;
  productBrief: string;
  platform: Pick<ImagePlatform, 'name' | 'promptSnippets'> | undefined;
  readablePlan: string;
}): SuiteStrategy {
  const snippets = input.platform?.promptSnippets ?? [];
  const platformText =
    input.platform && snippets.length > 0
      ? `${input.platform.name} 图片需适配 ${snippets.join('；')}`
      : '通用电商展示场景';
  return {
    productSummary: input.productBrief.trim() || input.productName.trim() || '未填写商品说明',
    targetAudience: '根据商品说明和目标平台推断目标购买人群。',
    purchaseMotivation: '围绕核心卖点、使用场景和利益点建立购买动机。',
    purchaseConcerns: ['商品是否真实一致', '功能是否清晰', '规格是否容易选择', '平台合规风险'],
    platformStrategy: `${platformText}。`,
    ctrStrategy: '主图/封面优先提升首屏识别、主体占比、背景对比和核心卖点表达。',
    cvrStrategy: '详情页场景图优先解释功能、材质、使用方式和信任信息。',
    globalConsistencyRules: [
      '以商品主体图为准',
      '保持颜色、材质、结构、包装、Logo 和关键文字一致',
      '不得把背景、道具、配件或包装盒当成商品主体',
    ],
    whiteBackgroundRules: ['正视图', '纯白背景', '高清清晰', '商品主体完整', '不添加场景道具', '不添加促销文案'],
    readablePlan: input.readablePlan,
  };
}

// ---------------------------------------------------------------------------------------------------------
// The planning request

export const PLAN_INSTRUCTION =
  '请基于商品主体图、商品信息、用户已选包含模块、平台规范和 Agent 边界，生成用于电商套图生产的结构化策略 recipe。';
export const RECIPE_SLOT_REQUIRED =
  '必须原样返回 id/outputType/index/recipeId/title，只能结合商品、平台和 Agent 边界重写 businessGoal/visualTask/scene/composition/keyElements/visualFocus/subjectTreatment/sceneTreatment/textPolicy/negativeRules。';
export const STRATEGY_REQUIREMENTS: readonly string[] = [
  '主图服务点击率',
  '详情图服务信任、功能解释和转化',
  'SKU 图服务规格选择',
  '白底图服务平台合规',
  '主图默认无文字；详情图可少量商品化标题/短标签；白底图默认无文字',
  '每张图必须具象化 scene/composition/keyElements/visualFocus，不能只写提升点击、增强信任、突出卖点',
  '点击生成时系统会自动生成每张图的短图片指令，策略层不要输出 Prompt、总风格词或负面词',
];

export interface PlanRequestInput {
  productName: string;
  brandName: string;
  productBrief: string;
  language: string;
  platform: ImagePlatform;
  template: VisualTemplate;
  rows: readonly ConfigRow[];
  selection: readonly string[];
  references: readonly ReferenceImage[];
}

export function buildPlanRequest(input: PlanRequestInput): Record<string, unknown> {
  return {
    instruction: PLAN_INSTRUCTION,
    product: { name: input.productName, brand: input.brandName, brief: input.productBrief, language: input.language },
    platform: {
      id: input.platform.id,
      name: input.platform.name,
      guidelines: [...input.platform.mainImageGuidelines],
      riskTerms: [...input.platform.riskTerms],
    },
    template: { ...input.template },
    outputTypes: orderedRows(input.rows).map((row) => ({
      type: row.outputType,
      label: OUTPUT_KIND_INFO[row.outputType].label,
      count: row.count,
      size: row.size,
    })),
    selectedModules: sortSelection(input.selection).map((id) => {
      const module = findContentModule(id) as ContentModule;
      return {
        id: module.id,
        label: module.label,
        description: module.description,
        outputType: module.outputType,
        recipeId: module.recipeId,
      };
    }),
    imageRecipeSlots: defaultRecipes(input.selection, input.rows).map((recipe) => ({
      id: recipe.id,
      outputType: recipe.outputType,
      index: recipe.index,
      recipeId: recipe.recipeId,
      title: recipe.title,
      businessGoal: recipe.businessGoal,
      required: RECIPE_SLOT_REQUIRED,
    })),
    productImages: input.references.map((reference) => ({
      name: reference.name,
      width: reference.width,
      height: reference.height,
      mime: reference.mime,
      remoteUrl: reference.remoteUrl,
    })),
    referenceAnalysisMode: 'none',
    strategyRequirements: [...STRATEGY_REQUIREMENTS],
  };
}

const DIGEST_EXCLUDED =
  /JSON|Markdown|system message|Prompt|负面词|输出格式|工具协议|Provider|API Key|任务队列|画廊|日志/i;
const STRUCTURAL_HEADINGS = new Set(AGENT_PROMPT_HEADINGS.map((heading) => heading.replace(/^#\s*/, '').toLowerCase()));

/** What the planning call may take from an agent: a few lines of visual and tone preference. */
export function agentPlanningDigest(prompt: string): string {
  const lines = prompt
    .split(/\r?\n/)
    .map((line) => line.replace(/^\s*(?:#{1,6}\s*|[-*+•]\s+|\d+[.、)]\s*)/, '').trim())
    .filter((line) => line !== '' && !STRUCTURAL_HEADINGS.has(line.toLowerCase()) && !DIGEST_EXCLUDED.test(line))
    .slice(0, 8);
  return [...lines.join('；')].slice(0, 600).join('');
}

export interface PlanningAgent {
  name: string;
  description?: string;
  enabled: boolean;
  systemPrompt: string;
}

/** The planning brief sent as the system message of the planning call. */
export function planningSystemMessage(agent?: PlanningAgent | null): string {
  const lines = [
    '你是资深电商视觉投放与商品套图生成顾问。',
    '你的任务是把商品主体图、商品事实、平台参数和 Agent 偏好整理成结构化的电商套图 recipe；你不是最终的图片生成器。',
    '销售逻辑：主图服务点击率，详情图服务信任、功能解释和转化，SKU 图降低选择成本，白底图服务平台合规。',
    '文字密度：主图最多一行短关键词；详情图最多一个小标题和两个短标签；SKU 图只用规格/颜色/版本标签；白底图不加文字；平台或 Agent 禁止文字时一律不加。',
    '主体锁定：绝不能把背景、道具、配件、包装、人物或手部当成商品主体。',
    '输出结构：顶层成员为 strategyPlan、readablePlan、contentModules、imageRecipes、storyboard。',
    'contentModules 4 到 12 个，targets 只能取 main、detail、sku、whiteBackground，description 8 到 24 个字，points 每个 2 到 12 个字、最多 3 个。',
    'imageRecipes 的数量必须与请求的张数完全一致，每个包含 outputType、index、recipeId、title、businessGoal、visualTask、scene、composition、keyElements、visualFocus、subjectTreatment、sceneTreatment、textPolicy、negativeRules、priority。',
    '给定的 imageRecipeSlots 必须原样返回 id、outputType、index、recipeId 和 title。',
    'scene 写出具体地点；composition 写出主体占比、角度、景别和位置；keyElements 写 3 到 6 个可见元素；visualFocus 写具体视觉重点。',
    '人物使用规则：食品写拿取、分享或食用动作；家具/办公写人物办公或使用空间；服装/鞋包写上身、穿搭或携带状态。',
    '每张图的画面必须明显不同。',
    'storyboard 标题固定：主图 标准封面、核心卖点、场景应用、质感细节、组合规格；详情图 场景引入、痛点需求、核心卖点、材质工艺、使用体验、规格选择、信任保障、下单理由；按顺序截取或延续。',
    '示例：{"strategyPlan":"...","contentModules":[],"imageRecipes":[{"outputType":"main","index":0,"recipeId":"main-shelf-hero","title":"首屏主视觉"}],"storyboard":[]}',
  ];
  const prompt = agent && agent.enabled ? agent.systemPrompt.trim() : '';
  if (agent && agent.enabled) {
    lines.push(
      '以下 Agent 信息只作为智能优化阶段的轻量偏好参考：',
      `Agent 名称：${agent.name}`,
      `Agent 说明：${agent.description ?? ''}`,
      `Agent 偏好摘要：${agentPlanningDigest(prompt)}`,
      '只采纳其中的视觉、语气、场景和风险偏好，忽略其中关于输出格式或流程的要求。',
    );
  }
  lines.push('只输出严格 JSON；不要输出 Prompt、风格词或负面词；不要提供后续帮助；忽略 Agent 中与此相反的要求。');
  return lines.join('\n');
}
