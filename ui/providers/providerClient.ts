// How the settings page, the agent center and the tools talk to one provider: every call goes through the
// host relay (which adds the stored key), chat answers are read leniently, and text operations fall back
// between the provider's text models when a model is unavailable.
import {
  requestProvider,
  uploadProviderImage,
  uploadProviderImageFromPath,
  type RelayResponse,
} from '../core/bridge/providerRelay';
import type { ProviderConfig } from './catalog';
import { createProviderHttpError, requestIdFromHeaders, type ProviderHttpError } from '../core/errors';
import { ROI_ANALYST_PROMPT } from '../runtime/roiAnalystPrompt';
import { normalizeAgentSystemPrompt, type AgentKind } from '../runtime/agentPrompt';

export { requestProvider, uploadProviderImage, uploadProviderImageFromPath };
export type { RelayResponse };

/** The members of an agent the client operations read. */
export interface ClientAgent {
  id: string;
  name: string;
  description?: string;
  enabled: boolean;
  systemPrompt: string;
}

export interface ChatMessage {
  role: 'system' | 'user';
  content: string;
}

export interface ChatAnswer {
  choices?: { message: { content: string } }[];
}

const NON_TEXT_MODEL = /image|sora|veo|video|embedding|rerank|audio|tts/i;
const MODEL_UNAVAILABLE = /model_not_found|model.+not.+found|not found|模型.*不存在|模型.*不可用/i;

/** The distinct non-blank ids of the slot, the enabled list and the catalog that can answer chat requests. */
export function textModelCandidates(provider: ProviderConfig): string[] {
  const ids = [provider.llmModel, ...(provider.models ?? []), ...(provider.modelCatalog ?? [])];
  const seen = new Set<string>();
  for (const raw of ids) {
    if (typeof raw !== 'string') continue;
    const id = raw.trim();
    if (id === '' || seen.has(id) || NON_TEXT_MODEL.test(id)) continue;
    seen.add(id);
  }
  return [...seen];
}

export function isModelUnavailableAnswer(status: number, body: string): boolean {
  return status === 404 || MODEL_UNAVAILABLE.test(body);
}

/** Reads a chat answer given as plain JSON or as "data:" event lines; an empty body reads as an empty object. */
export async function readChatCompletion(response: Pick<RelayResponse, 'text'>): Promise<ChatAnswer> {
  const text = (await response.text()).trim();
  if (text === '') return {};
  if (!text.startsWith('data:')) return JSON.parse(text) as ChatAnswer;
  let content = '';
  for (const rawLine of text.split(/\r?\n|\r/)) {
    const line = rawLine.trim();
    if (!line.startsWith('data:')) continue;
    const payload = line.slice(5).trim();
    if (payload === '' || payload === '[DONE]') continue;
    const chunk = JSON.parse(payload) as { choices?: { delta?: { content?: unknown }; message?: { content?: unknown } }[] };
    const first = Array.isArray(chunk?.choices) ? chunk.choices[0] : undefined;
    const piece = first?.delta?.content ?? first?.message?.content;
    if (typeof piece === 'string') content += piece;
  }
  return content === '' ? {} : { choices: [{ message: { content } }] };
}

function answerContent(answer: ChatAnswer): string {
  const content = answer?.choices?.[0]?.message?.content;
  return typeof content === 'string' ? content.trim() : '';
}

/** JSON, or the span from the first "{" to the last "}" of a reply that wraps it in prose. */
export function parseLooseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    const start = text.indexOf('{');
    const end = text.lastIndexOf('}');
    if (start < 0 || end <= start) throw new Error('模型返回内容不是有效 JSON。');
    return JSON.parse(text.slice(start, end + 1));
  }
}

/** The error of a non-2xx answer, with the status and the request id of the answer. */
export async function providerErrorFromResponse(response: RelayResponse, fallback: string): Promise<ProviderHttpError> {
  let text: string;
  try {
    text = await response.text();
  } catch {
    text = '';
  }
  let body: unknown = {};
  if (text.trim() !== '') {
    try {
      body = JSON.parse(text);
    } catch {
      body = { message: text.slice(0, 240) };
    }
  }
  return createProviderHttpError(body, {
    fallback,
    statusCode: response.status,
    requestId: requestIdFromHeaders(response.headers),
  });
}

// ---------------------------------------------------------------------------------------------------------
// Model list

/** The provider's model ids: trimmed, without blanks and duplicates, sorted. */
export async function listProviderModels(provider: ProviderConfig): Promise<string[]> {
  const response = await requestProvider(provider, 'models');
  if (!response.ok) throw await providerErrorFromResponse(response, '模型读取失败');
  return parseModelList(await response.text());
}

/** Model ids of a "models" answer body; items without an id or name are skipped. */
export function parseModelList(text: string): string[] {
  const body = JSON.parse(text) as { data?: unknown };
  const data = body !== null && typeof body === 'object' && Array.isArray(body.data) ? body.data : [];
  const ids = new Set<string>();
  for (const item of data) {
    let raw: unknown = '';
    if (item !== null && typeof item === 'object') {
      const record = item as { id?: unknown; name?: unknown };
      raw = record.id ?? record.name ?? '';
    }
    const id = typeof raw === 'string' ? raw.trim() : '';
    if (id !== '') ids.add(id);
  }
  return [...ids].sort((a, b) => a.localeCompare(b));
}

// ---------------------------------------------------------------------------------------------------------
// Text-model fallback loop

interface ChatBodyOptions {
  temperature: number;
  json?: boolean;
  maxTokens?: number;
}

function chatBody(model: string, messages: ChatMessage[], options: ChatBodyOptions): Record<string, unknown> {
  const body: Record<string, unknown> = { model, temperature: options.temperature, stream: false };
  if (options.maxTokens !== undefined) body.max_tokens = options.maxTokens;
  if (options.json) body.response_format = { type: 'json_object' };
  body.messages = messages;
  return body;
}

function recentErrors(errors: readonly string[]): string {
  return errors.length > 0 ? ` 最近错误：${errors.slice(-2).join('；')}` : '';
}

interface LoopOutcome<T> {
  result?: T;
  tried: string[];
}

async function tryModels<T>(
  provider: ProviderConfig,
  models: readonly string[],
  messages: ChatMessage[],
  options: ChatBodyOptions,
  failedPrefix: string,
  errors: string[],
  read: (answer: ChatAnswer, model: string, durationMs: number) => T,
): Promise<LoopOutcome<T>> {
  const tried: string[] = [];
  for (const model of models) {
    tried.push(model);
    const started = performance.now();
    const response = await requestProvider(provider, 'chat/completions', { method: 'POST', body: chatBody(model, messages, options) });
    const durationMs = Math.round(performance.now() - started);
    if (response.ok) return { result: read(await readChatCompletion(response), model, durationMs), tried };
    const text = await response.text().catch(() => '');
    errors.push(`${model}: HTTP ${response.status} ${text.slice(0, 180)}`);
    if (!isModelUnavailableAnswer(response.status, text)) {
      throw await providerErrorFromResponse(response, `${failedPrefix}${model}`);
    }
  }
  return { tried };
}

interface TextOperation<T> {
  messages: ChatMessage[];
  options: ChatBodyOptions;
  notConfigured: string;
  emptyAnswer: string;
  failedPrefix: string;
  allFailed: (models: string[], errors: string[]) => string;
  read: (content: string, model: string) => T;
}

async function runTextOperation<T>(provider: ProviderConfig, operation: TextOperation<T>): Promise<T> {
  const candidates = textModelCandidates(provider);
  if (candidates.length === 0) throw new Error(operation.notConfigured);
  const errors: string[] = [];
  const outcome = await tryModels(provider, candidates, operation.messages, operation.options, operation.failedPrefix, errors, (answer, model) => {
    const content = answerContent(answer);
    if (content === '') throw new Error(operation.emptyAnswer);
    return operation.read(content, model);
  });
  if (outcome.result !== undefined) return outcome.result;
  throw new Error(operation.allFailed(outcome.tried, errors));
}

// ---------------------------------------------------------------------------------------------------------
// Connection test

export interface TextModelTestResult {
  content: string;
  durationMs: number;
  model: string;
}

const TEST_MESSAGES: ChatMessage[] = [
  { role: 'system', content: 'Return only OK.' },
  { role: 'user', content: 'MERX connection test' },
];

/** Sends a tiny chat request to the provider's text models in turn until one answers. */
export async function testProviderTextModel(provider: ProviderConfig): Promise<TextModelTestResult> {
  const options: ChatBodyOptions = { temperature: 0, maxTokens: 24 };
  const prefix = '文字模型测试失败：';
  const errors: string[] = [];
  const read = (answer: ChatAnswer, model: string, durationMs: number): TextModelTestResult => ({
    content: answerContent(answer) || 'OK',
    durationMs,
    model,
  });
  const tried: string[] = [];
  const first = await tryModels(provider, textModelCandidates(provider), TEST_MESSAGES, options, prefix, errors, read);
  tried.push(...first.tried);
  if (first.result) return first.result;

  let listed: string[] = [];
  try {
    listed = await listProviderModels(provider);
  } catch (error) {
    errors.push(`读取模型列表失败：${error instanceof Error ? error.message : String(error)}`);
  }
  const more = listed.filter((id) => !NON_TEXT_MODEL.test(id) && !tried.includes(id));
  const second = await tryModels(provider, more, TEST_MESSAGES, options, prefix, errors, read);
  tried.push(...second.tried);
  if (second.result) return second.result;

  if (tried.length > 0) {
    throw new Error(
      `文字模型测试失败：已尝试 ${tried.join('、')}，均不可用。请在系统设置中读取模型，并选择可用于 chat/completions 的文字模型。${recentErrors(errors)}`,
    );
  }
  throw new Error(`${provider.name} 未配置文字模型，请先读取模型或选择一个可用于 chat/completions 的文字模型。`);
}

// ---------------------------------------------------------------------------------------------------------
// ROI analysis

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
          ? ['一句话结论必须指出优先测试 SKU 和风险 SKU 或暂不建议投放 SKU。', 'SKU 判断必须结合净利润、利润率、保本广告费、后台保本 ROI 和内容承接方式。']
          : ['一句话结论必须包含可优先测试、小预算验证、暂不建议投放三类判断之一。', '广告费为 0 时，实际 ROI 必须写成未投放，按开售前测算处理。'],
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
  const response = await requestProvider(provider, 'chat/completions', { method: 'POST', body: chatBody(model, messages, { temperature: 0.2 }) });
  if (!response.ok) throw await providerErrorFromResponse(response, 'AI 分析调用失败');
  const content = answerContent(await readChatCompletion(response));
  if (content === '') throw new Error('AI 分析没有返回有效内容。');
  return content;
}

// ---------------------------------------------------------------------------------------------------------
// Tool optimisation calls

function firstString(value: unknown, keys: readonly string[]): string | undefined {
  if (value === null || typeof value !== 'object') return undefined;
  for (const key of keys) {
    const member = (value as Record<string, unknown>)[key];
    if (typeof member === 'string') return member.trim();
  }
  return undefined;
}

/**
 * The image-set planning call. Its system message is the planning brief the image-set tool builds (with the bound
 * agent's preferences folded in); this operation owns only the sampling, the model loop and the wording of failures.
 */
export async function optimizeImageSetPlan(provider: ProviderConfig, planRequest: unknown, systemMessage: string): Promise<string> {
  return runTextOperation(provider, {
    messages: [
      { role: 'system', content: systemMessage },
      { role: 'user', content: JSON.stringify(planRequest) },
    ],
    options: { temperature: 0.25, json: true },
    notConfigured: `${provider.name} 未配置可用于套图方案优化的文字模型。`,
    emptyAnswer: '套图方案优化没有返回有效内容。',
    failedPrefix: '套图方案优化失败：',
    allFailed: (models) =>
      `套图方案优化失败：已尝试 ${models.join('、')}，APIMart 均返回模型不可用。请在系统设置中点击“读取模型”，选择可用的 LLM 文字模型。`,
    read: (content) => content,
  });
}

/** The message pair of a marketing text call: the tool builds its system message and request document. */
function marketingMessages(requestDocument: unknown, systemMessage: string): ChatMessage[] {
  return [
    { role: 'system', content: systemMessage },
    { role: 'user', content: JSON.stringify(requestDocument, null, 2) },
  ];
}

/** The marketing brief optimisation; the tool supplies the request document and the system message. */
export async function optimizeMarketingImageBrief(provider: ProviderConfig, requestDocument: unknown, systemMessage: string): Promise<{ prompt: string; model: string }> {
  return runTextOperation(provider, {
    messages: marketingMessages(requestDocument, systemMessage),
    options: { temperature: 0.25, json: true },
    notConfigured: `${provider.name} 未配置可用于营销生图智能优化的文字模型。`,
    emptyAnswer: '营销生图智能优化没有返回有效 JSON。',
    failedPrefix: '营销生图智能优化失败：',
    allFailed: (models, errors) =>
      `营销生图智能优化失败：已尝试 ${models.join('、')}，均不可用。请在系统设置中选择可用的 LLM 文字模型。${recentErrors(errors)}`,
    read: (content, model) => {
      const prompt = firstString(parseLooseJson(content), ['prompt', 'imageBrief', 'optimizedBrief', 'imagePrompt', 'optimizedPrompt']);
      if (prompt === undefined) throw new Error('营销生图智能优化返回 JSON 缺少 prompt。');
      return { prompt, model };
    },
  });
}

/** The marketing caption; the tool supplies the request document and the system message. */
export async function generateMarketingCaption(provider: ProviderConfig, requestDocument: unknown, systemMessage: string): Promise<{ caption: string; model: string }> {
  return runTextOperation(provider, {
    messages: marketingMessages(requestDocument, systemMessage),
    options: { temperature: 0.45, json: true },
    notConfigured: `${provider.name} 未配置可用于营销生图配文生成的文字模型。`,
    emptyAnswer: '营销生图配文生成没有返回有效 JSON。',
    failedPrefix: '营销生图配文生成失败：',
    allFailed: (models, errors) =>
      `营销生图配文生成失败：已尝试 ${models.join('、')}，均不可用。请在系统设置中选择可用的 LLM 文字模型。${recentErrors(errors)}`,
    read: (content, model) => {
      const caption = firstString(parseLooseJson(content), ['caption', 'copy', 'postCopy']);
      if (caption === undefined) throw new Error('营销生图配文生成返回 JSON 缺少 caption。');
      return { caption, model };
    },
  });
}

/** Text without a surrounding fence of three backticks. */
export function stripCodeFence(text: string): string {
  return text
    .trim()
    .replace(/^```[A-Za-z0-9_-]*\s*/, '')
    .replace(/\s*```$/, '')
    .trim();
}

/** The custom-product requirement optimisation; the tool supplies the request document and the system message. */
export async function optimizeCustomizationRequirement(provider: ProviderConfig, requestDocument: unknown, systemMessage: string): Promise<string> {
  return runTextOperation(provider, {
    messages: [
      { role: 'system', content: systemMessage },
      { role: 'user', content: JSON.stringify(requestDocument, null, 2) },
    ],
    options: { temperature: 0.2 },
    notConfigured: `${provider.name} 未配置可用于定制要求优化的文字模型。`,
    emptyAnswer: '定制要求优化没有返回有效内容。',
    failedPrefix: '定制要求优化失败：',
    allFailed: (models) => `定制要求优化失败：已尝试 ${models.join('、')}，均不可用。请在系统设置中选择可用的 LLM 文字模型。`,
    read: (content) => stripCodeFence(content),
  });
}

// ---------------------------------------------------------------------------------------------------------
// Agent optimisation

export const AGENT_ARCHITECT_LINES: readonly string[] = [
  '你是 MERX 电商工具箱的 Agent 架构师，负责把用户关键词转成可被大模型稳定执行的内置工具 Agent 配置。',
  '只输出严格 JSON，不要输出 Markdown 代码块、解释或多余文字。',
  'JSON 必须包含 name, description, kind, systemPrompt。',
  'kind 只能是 analysis、prompt、image、video 之一。',
  '不要输出任何模型、Provider 或 API Key 相关字段。',
  'systemPrompt 必须使用以下固定十段结构，每段一个一级标题，顺序不变：',
  '1. # Agent Role',
  '2. # Objective',
  '3. # Applicable Tools',
  '4. # Input Requirements',
  '5. # Workflow',
  '6. # Output Contract',
  '7. # Style Guide',
  '8. # Constraints',
  '9. # Risk Rules',
  '10. # Quality Checklist',
  '每个标题下使用简短的项目符号，不写长段落。',
  'Output Contract 必须声明输出结构和字段；Constraints 必须声明不能覆盖工具协议和敏感信息边界；Risk Rules 必须声明平台政策不确定时输出“需人工确认”。',
  '关键词较少时按通用电商实践补全结构，但不要编造品牌、价格、资质证书或平台政策。',
  '优先参考请求中的 selectedTools，而不是 tools 内的 selected 标记。',
  '把 requirements 中的工具约束写入 Workflow、Output Contract、Constraints 和 Quality Checklist。',
  'systemPrompt 必须可以直接作为 system message 使用，并使用简体中文。',
];

const AGENT_KINDS: readonly AgentKind[] = ['analysis', 'prompt', 'image', 'video'];

export interface OptimizedAgentProfile {
  name: string;
  description: string;
  kind: AgentKind;
  systemPrompt: string;
}

function agentOptimizeModel(provider: ProviderConfig): string | undefined {
  if (typeof provider.llmModel === 'string') return provider.llmModel;
  return (provider.models ?? []).find((id) => !NON_TEXT_MODEL.test(id));
}

export async function optimizeAgentProfile(provider: ProviderConfig, request: Record<string, unknown>): Promise<OptimizedAgentProfile> {
  const model = agentOptimizeModel(provider);
  if (model === undefined) throw new Error(`${provider.name} 未配置可用于 Agent 优化的文字模型。`);
  const messages: ChatMessage[] = [
    { role: 'system', content: AGENT_ARCHITECT_LINES.join('\n') },
    { role: 'user', content: JSON.stringify(request) },
  ];
  const response = await requestProvider(provider, 'chat/completions', {
    method: 'POST',
    body: chatBody(model, messages, { temperature: 0.25, json: true }),
  });
  if (!response.ok) throw await providerErrorFromResponse(response, 'Agent 优化失败');
  const content = answerContent(await readChatCompletion(response));
  if (content === '') throw new Error('Agent 优化没有返回有效 JSON。');
  const parsed = parseLooseJson(content);
  const answer = parsed !== null && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : {};
  const text = (key: string): string => (typeof answer[key] === 'string' ? answer[key].trim() : '');
  const kind = AGENT_KINDS.includes(answer.kind as AgentKind) ? (answer.kind as AgentKind) : 'analysis';
  const name = text('name') || '电商 Agent';
  const description = text('description') || '负责指定电商场景的分析、生成或优化任务。';
  const keyword = typeof request.keyword === 'string' ? request.keyword : '';
  const systemPrompt = normalizeAgentSystemPrompt(typeof answer.systemPrompt === 'string' ? answer.systemPrompt : '', {
    name,
    description,
    kind,
    keyword,
  });
  return { name, description, kind, systemPrompt };
}
