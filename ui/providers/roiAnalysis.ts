// The AI reading of an ROI result: the request document sent to the analyst agent and the analysis call.
import { requestProvider } from '../core/bridge/providerRelay';
import { ROI_ANALYST_PROMPT } from '../runtime/roiAnalystPrompt';
import type { ProviderConfig } from './providerConfig';
import {
  answerContent,
  chatBody,
  providerErrorFromResponse,
  readChatCompletion,
  type ChatMessage,
} from './chatAnswers';

/** The members of an agent the client operations read. */
export interface ClientAgent {
  id: string;
  name: string;
  description?: string;
  enabled: boolean;
  systemPrompt: string;
}

export interface RoiAnalysisInput {
  provider: ProviderConfig;
  agent?: ClientAgent | null;
  mode: 'single' | 'multi';
  productName: string;
  platform: unknown;
  roiTemplate: unknown;
  values: unknown;
  result: unknown;
  batchRows?: unknown[];
}

const ROI_HEADINGS = [
  '1. 一句话结论',
  '2. 关键指标判断',
  '3. 保本投放线',
  '4. 内容投放判断',
  '5. 主要风险',
  '6. 优化建议',
  '7. 需要补充的数据',
  '8. 口径提醒',
];

/** The user message of the ROI analysis. */
export function buildRoiRequestDocument(input: RoiAnalysisInput): string {
  const agent = input.agent && input.agent.enabled ? input.agent : null;
  const multi = input.mode === 'multi';
  const document = {
    task: multi
      ? '请对该产品的多个 SKU 做 ROI 对比分析，判断优先投放 SKU、风险 SKU、调价/控费建议，并给出可执行优化动作。'
      : '请分析该产品是否适合在目标平台投放/放量，并给出可执行优化建议。',
    agent: {
      id: agent ? agent.id : 'ecommerce-roi-analyst',
      name: agent ? agent.name : '电商投放 ROI 分析师',
      version: '0.1.0',
      language: 'zh-CN',
      source: agent ? 'agent-center' : 'builtin',
    },
    mode: input.mode,
    productName: input.productName,
    platform: input.platform,
    feeTemplate: input.roiTemplate,
    inputValues: input.values,
    ...(multi ? { skuComparison: input.batchRows ?? [] } : {}),
    roiResult: input.result,
    outputContract: {
      strict: true,
      depth: 'deep_reading_report',
      instruction:
        '必须严格按照 agent system prompt 中的 8 个 Markdown 二级标题输出，不要新增、删除、改名或调换标题顺序。展开阅读和完整报告会直接展示该内容，所以不能输出摘要版。',
      requiredHeadings: ROI_HEADINGS.map((heading) => `## ${heading}`),
      minimumDetail: [
        '第 2、3、4、6 节必须各输出至少 4 条项目符号。',
        '每条判断必须包含经营含义或下一步动作，不能只复述数字。',
        '内容投放判断必须具体到短视频、图文、直播、达人分销中的至少两种场景。',
        '需要补充的数据必须说明用于验证什么。',
      ],
      modeSpecificRequirements:
        input.mode === 'multi'
          ? [
              '一句话结论必须指出优先测试 SKU 和风险 SKU 或暂不建议投放 SKU。',
              'SKU 判断必须结合净利润、利润率、保本广告费、后台保本 ROI 和内容承接方式。',
            ]
          : [
              '一句话结论必须包含可优先测试、小预算验证、暂不建议投放三类判断之一。',
              '广告费为 0 时，实际 ROI 必须写成未投放，按开售前测算处理。',
            ],
    },
  };
  return JSON.stringify(document, null, 2);
}

function roiModel(provider: ProviderConfig): string | undefined {
  if (typeof provider.llmModel === 'string') return provider.llmModel;
  const enabled = provider.models ?? [];
  return enabled.find((id) => !/image|sora|veo/.test(id.toLowerCase())) ?? enabled[0];
}

export async function analyzeRoiWithAi(input: RoiAnalysisInput): Promise<string> {
  const { provider } = input;
  const model = roiModel(provider);
  if (model === undefined) throw new Error(`${provider.name} 未配置可用于文本分析的模型。`);
  const agentPrompt = input.agent?.systemPrompt?.trim() ?? '';
  const messages: ChatMessage[] = [
    { role: 'system', content: agentPrompt !== '' ? agentPrompt : ROI_ANALYST_PROMPT },
    { role: 'user', content: buildRoiRequestDocument(input) },
  ];
  const response = await requestProvider(provider, 'chat/completions', {
    method: 'POST',
    body: chatBody(model, messages, { temperature: 0.2 }),
  });
  if (!response.ok) throw await providerErrorFromResponse(response, 'AI 分析调用失败');
  const content = answerContent(await readChatCompletion(response));
  if (content === '') throw new Error('AI 分析没有返回有效内容。');
  return content;
}
