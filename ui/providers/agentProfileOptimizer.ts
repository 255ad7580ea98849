// The agent center's optimisation: a few keywords turned into an agent's name, description, kind and system prompt.
import { requestProvider } from '../core/bridge/providerRelay';
import { normalizeAgentSystemPrompt, type AgentKind } from '../runtime/agentPrompt';
import type { ProviderConfig } from './providerConfig';
import {
  answerContent,
  chatBody,
  parseLooseJson,
  providerErrorFromResponse,
  readChatCompletion,
  type ChatMessage,
} from './chatAnswers';
import { NON_TEXT_MODEL } from './textModelFallback';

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

export async function optimizeAgentProfile(
  provider: ProviderConfig,
  request: Record<string, unknown>,
): Promise<OptimizedAgentProfile> {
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
