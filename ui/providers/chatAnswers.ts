// The chat requests the client operations send and how their answers are read: the request body, a chat answer
// as JSON or as event lines, JSON inside a prose reply, and the error of a failed answer.
import type { RelayResponse } from '../core/bridge/providerRelay';
import { createProviderHttpError, requestIdFromHeaders, type ProviderHttpError } from '../core/errors';

export interface ChatMessage {
  role: 'system' | 'user';
  content: string;
}

export interface ChatAnswer {
  choices?: { message: { content: string } }[];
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
    const chunk = JSON.parse(payload) as {
      choices?: { delta?: { content?: unknown }; message?: { content?: unknown } }[];
    };
    const first = Array.isArray(chunk?.choices) ? chunk.choices[0] : undefined;
    const piece = first?.delta?.content ?? first?.message?.content;
    if (typeof piece === 'string') content += piece;
  }
  return content === '' ? {} : { choices: [{ message: { content } }] };
}

/** The trimmed text of the first choice; empty when the answer has none. */
export function answerContent(answer: ChatAnswer): string {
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

/** The sampling of a chat request, whether it asks for a JSON object, and its token limit. */
export interface ChatBodyOptions {
  temperature: number;
  json?: boolean;
  maxTokens?: number;
}

/** The body of a non-streaming chat request. */
export function chatBody(model: string, messages: ChatMessage[], options: ChatBodyOptions): Record<string, unknown> {
  const body: Record<string, unknown> = { model, temperature: options.temperature, stream: false };
  if (options.maxTokens !== undefined) body.max_tokens = options.maxTokens;
  if (options.json) body.response_format = { type: 'json_object' };
  body.messages = messages;
  return body;
}
