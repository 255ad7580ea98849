// The text calls the tools make through the provider: image-set planning, the marketing brief and caption, and
// the custom-product requirement. Each tool builds its own messages; these own sampling, the model loop and failures.
import type { ProviderConfig } from './providerConfig';
import { parseLooseJson, type ChatMessage } from './chatAnswers';
import { recentErrors, runTextOperation } from './textModelFallback';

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
export async function optimizeImageSetPlan(
  provider: ProviderConfig,
  planRequest: unknown,
  systemMessage: string,
): Promise<string> {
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
export async function optimizeMarketingImageBrief(
  provider: ProviderConfig,
  requestDocument: unknown,
  systemMessage: string,
): Promise<{ prompt: string; model: string }> {
  return runTextOperation(provider, {
    messages: marketingMessages(requestDocument, systemMessage),
    options: { temperature: 0.25, json: true },
    notConfigured: `${provider.name} 未配置可用于营销生图智能优化的文字模型。`,
    emptyAnswer: '营销生图智能优化没有返回有效 JSON。',
    failedPrefix: '营销生图智能优化失败：',
    allFailed: (models, errors) =>
      `营销生图智能优化失败：已尝试 ${models.join('、')}，均不可用。请在系统设置中选择可用的 LLM 文字模型。${recentErrors(errors)}`,
    read: (content, model) => {
      const prompt = firstString(parseLooseJson(content), [
        'prompt',
        'imageBrief',
        'optimizedBrief',
        'imagePrompt',
        'optimizedPrompt',
      ]);
      if (prompt === undefined) throw new Error('营销生图智能优化返回 JSON 缺少 prompt。');
      return { prompt, model };
    },
  });
}

/** The marketing caption; the tool supplies the request document and the system message. */
export async function generateMarketingCaption(
  provider: ProviderConfig,
  requestDocument: unknown,
  systemMessage: string,
): Promise<{ caption: string; model: string }> {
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
export async function optimizeCustomizationRequirement(
  provider: ProviderConfig,
  requestDocument: unknown,
  systemMessage: string,
): Promise<string> {
  return runTextOperation(provider, {
    messages: [
      { role: 'system', content: systemMessage },
      { role: 'user', content: JSON.stringify(requestDocument, null, 2) },
    ],
    options: { temperature: 0.2 },
    notConfigured: `${provider.name} 未配置可用于定制要求优化的文字模型。`,
    emptyAnswer: '定制要求优化没有返回有效内容。',
    failedPrefix: '定制要求优化失败：',
    allFailed: (models) =>
      `定制要求优化失败：已尝试 ${models.join('、')}，均不可用。请在系统设置中选择可用的 LLM 文字模型。`,
    read: (content) => stripCodeFence(content),
  });
}
