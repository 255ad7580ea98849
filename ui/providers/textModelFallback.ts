// Text operations over the provider's text models: which models can answer chat requests, and the loop that
// moves on to the next model while the provider answers that a model is unavailable.
import { requestProvider } from '../core/bridge/providerRelay';
import type { ProviderConfig } from './providerConfig';
import {
  answerContent,
  chatBody,
  providerErrorFromResponse,
  readChatCompletion,
  type ChatAnswer,
  type ChatBodyOptions,
  type ChatMessage,
} from './chatAnswers';

/** Ids of models that cannot answer chat requests. */
export const NON_TEXT_MODEL = /image|sora|veo|video|embedding|rerank|audio|tts/i;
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

/** Whether a failed answer says the model is missing or unavailable, so the next model may be tried. */
export function isModelUnavailableAnswer(status: number, body: string): boolean {
  return status === 404 || MODEL_UNAVAILABLE.test(body);
}

/** The last two errors of a loop, as the tail of its failure message. */
export function recentErrors(errors: readonly string[]): string {
  return errors.length > 0 ? ` 最近错误：${errors.slice(-2).join('；')}` : '';
}

export interface LoopOutcome<T> {
  result?: T;
  tried: string[];
}

/**
 * Sends the messages to each model in turn: the first answer is read and returned, an unavailable model adds its
 * error and moves on, any other failure is thrown. Without an answer the outcome lists the models tried.
 */
export async function tryModels<T>(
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
    const response = await requestProvider(provider, 'chat/completions', {
      method: 'POST',
      body: chatBody(model, messages, options),
    });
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

/** One text operation: its messages and sampling, how its answer is read, and the wording of its failures. */
export interface TextOperation<T> {
  messages: ChatMessage[];
  options: ChatBodyOptions;
  notConfigured: string;
  emptyAnswer: string;
  failedPrefix: string;
  allFailed: (models: string[], errors: string[]) => string;
  read: (content: string, model: string) => T;
}

/** Runs a text operation over the provider's text model candidates. */
export async function runTextOperation<T>(provider: ProviderConfig, operation: TextOperation<T>): Promise<T> {
  const candidates = textModelCandidates(provider);
  if (candidates.length === 0) throw new Error(operation.notConfigured);
  const errors: string[] = [];
  const outcome = await tryModels(
    provider,
    candidates,
    operation.messages,
    operation.options,
    operation.failedPrefix,
    errors,
    (answer, model) => {
      const content = answerContent(answer);
      if (content === '') throw new Error(operation.emptyAnswer);
      return operation.read(content, model);
    },
  );
  if (outcome.result !== undefined) return outcome.result;
  throw new Error(operation.allFailed(outcome.tried, errors));
}
