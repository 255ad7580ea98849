// What a provider offers: its model list as the "models" endpoint answers it, and the connection test that finds
// a text model able to answer.
import { requestProvider } from '../core/bridge/providerRelay';
import type { ProviderConfig } from './providerConfig';
import {
  answerContent,
  providerErrorFromResponse,
  type ChatAnswer,
  type ChatBodyOptions,
  type ChatMessage,
} from './chatAnswers';
import { NON_TEXT_MODEL, recentErrors, textModelCandidates, tryModels } from './textModelFallback';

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
