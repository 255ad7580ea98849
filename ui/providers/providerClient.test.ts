// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { builtInProviders, type ProviderConfig } from './catalog';
import { ProviderHttpError } from '../core/errors';
import {
  analyzeRoiWithAi,
  buildRoiRequestDocument,
  generateMarketingCaption,
  listProviderModels,
  optimizeAgentProfile,
  optimizeCustomizationRequirement,
  optimizeMarketingImageBrief,
  parseLooseJson,
  readChatCompletion,
  testProviderTextModel,
  textModelCandidates,
} from './providerClient';
import { AGENT_PROMPT_HEADINGS } from '../runtime/agentPrompt';

interface Answer {
  status: number;
  body: string;
  headers?: Record<string, string>;
}
type Handler = (url: string, body: Record<string, unknown> | undefined) => Answer;

function installFake(handler: Handler) {
  const calls: { url: string; body: Record<string, unknown> | undefined }[] = [];
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    if (command !== 'provider_request') throw new Error(`unexpected ${command}`);
    const url = String(args?.url);
    const body = args?.body as Record<string, unknown> | undefined;
    calls.push({ url, body });
    const answer = handler(url, body);
    return { status: answer.status, body: answer.body, headers: answer.headers ?? {} };
  });
  window.merxHost = { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() };
  return calls;
}

afterEach(() => {
  delete window.merxHost;
});

const chat = (content: string): Answer => ({
  status: 200,
  body: JSON.stringify({ choices: [{ message: { content } }] }),
});
const modelOf = (body: Record<string, unknown> | undefined) => String(body?.model);

function provider(overrides: Partial<ProviderConfig> = {}): ProviderConfig {
  return {
    id: 'fake',
    name: 'Fake',
    providerType: 'custom',
    baseURL: 'http://127.0.0.1:1/v1/',
    apiKeyRef: 'provider:fake',
    models: [],
    modelCatalog: [],
    llmModel: '',
    imageModel: '',
    videoModel: '',
    capabilities: ['chat'],
    notes: '',
    docsUrl: '',
    ...overrides,
  };
}

describe('textModelCandidates', () => {
  it.each([
    [
      {
        llmModel: 'a',
        models: ['a', ' b ', 'gpt-image-2'],
        modelCatalog: ['text-embedding-3', 'c', 'sora-2', 'TTS-1'],
      },
      ['a', 'b', 'c'],
    ],
    [{ llmModel: '', models: ['gpt-image-2', 'veo-3'], modelCatalog: [] }, []],
    [{ llmModel: 'x', models: [], modelCatalog: ['x', 'rerank-v1', 'whisper-audio'] }, ['x']],
  ])('%j', (fields, expected) => {
    expect(textModelCandidates(provider(fields))).toEqual(expected);
  });
});

describe('readChatCompletion', () => {
  const read = (body: string) => readChatCompletion({ text: async () => body });
  it.each([
    ['', {}],
    ['   ', {}],
    ['{"choices":[{"message":{"content":"hi"}}]}', { choices: [{ message: { content: 'hi' } }] }],
    [
      'data: {"choices":[{"delta":{"content":"He"}}]}\n\ndata: {"choices":[{"delta":{"content":"llo"}}]}\ndata: [DONE]\n',
      { choices: [{ message: { content: 'Hello' } }] },
    ],
    [
      'data: {"choices":[{"message":{"content":"whole"}}]}\r\ndata: [DONE]',
      { choices: [{ message: { content: 'whole' } }] },
    ],
    ['data: [DONE]', {}],
    ['data: {"choices":[]}\ndata:   \n', {}],
  ])('%j', async (body, expected) => {
    expect(await read(body)).toEqual(expected);
  });

  it('lets a broken JSON body fail', async () => {
    await expect(read('<html>')).rejects.toThrow(SyntaxError);
    await expect(read('data: {oops')).rejects.toThrow(SyntaxError);
  });
});

describe('parseLooseJson', () => {
  it.each([
    ['{"a":1}', { a: 1 }],
    ['好的，结果如下：{"prompt":"x {y}"} 希望有帮助', { prompt: 'x {y}' }],
    ['[1,2]', [1, 2]],
  ])('%s', (text, expected) => {
    expect(parseLooseJson(text)).toEqual(expected);
  });
  it.each(['no json here', '} {'])('%s fails with the fixed message', (text) => {
    expect(() => parseLooseJson(text)).toThrow('模型返回内容不是有效 JSON。');
  });
});

describe('listProviderModels', () => {
  it('reads ids or names, trims, drops blanks and duplicates, and sorts', async () => {
    const calls = installFake(() => ({
      status: 200,
      body: JSON.stringify({ data: [{ id: ' b ' }, { name: 'a' }, { id: '' }, {}, null, 7, { id: 'b' }, { id: 'C' }] }),
    }));
    expect(await listProviderModels(provider())).toEqual(['a', 'b', 'C']);
    expect(calls[0].url).toBe('http://127.0.0.1:1/v1/models');
  });

  it('answers an empty list when the body has no data', async () => {
    installFake(() => ({ status: 200, body: '{}' }));
    expect(await listProviderModels(provider())).toEqual([]);
  });

  it('turns a non-2xx answer into a provider error with status and request id', async () => {
    installFake(() => ({
      status: 401,
      body: '{"error":{"message":"bad key","code":"invalid_api_key"}}',
      headers: { 'x-request-id': 'r-9' },
    }));
    const error = await listProviderModels(provider()).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(ProviderHttpError);
    expect((error as ProviderHttpError).statusCode).toBe(401);
    expect((error as ProviderHttpError).providerRequestId).toBe('r-9');
    expect((error as Error).message).toBe('模型读取失败：HTTP 401，bad key，错误码 invalid_api_key，请求 ID r-9');
  });

  it('keeps the first 240 characters of a non-JSON error body', async () => {
    installFake(() => ({ status: 502, body: 'x'.repeat(500) }));
    await expect(listProviderModels(provider())).rejects.toThrow(`模型读取失败：HTTP 502，${'x'.repeat(240)}`);
  });

  it('fails with the JSON error for a 2xx body that is not JSON', async () => {
    installFake(() => ({ status: 200, body: 'garbage' }));
    await expect(listProviderModels(provider())).rejects.toThrow(SyntaxError);
  });
});

describe('testProviderTextModel', () => {
  it('tries the next model after a 404 and answers the second', async () => {
    const calls = installFake((_url, body) =>
      modelOf(body) === 'gone' ? { status: 404, body: '{}' } : chat(' pong '),
    );
    const result = await testProviderTextModel(provider({ llmModel: 'gone', models: ['alive'] }));
    expect(result.model).toBe('alive');
    expect(result.content).toBe('pong');
    expect(calls.map((call) => modelOf(call.body))).toEqual(['gone', 'alive']);
    expect(calls[0].body).toMatchObject({
      temperature: 0,
      stream: false,
      max_tokens: 24,
      messages: [
        { role: 'system', content: 'Return only OK.' },
        { role: 'user', content: 'MERX connection test' },
      ],
    });
  });

  it.each([401, 429, 500])('stops at once on HTTP %i', async (status) => {
    const calls = installFake(() => ({ status, body: '{"error":{"message":"nope"}}' }));
    await expect(testProviderTextModel(provider({ llmModel: 'a', models: ['b'] }))).rejects.toThrow(
      `文字模型测试失败：a：HTTP ${status}`,
    );
    expect(calls).toHaveLength(1);
  });

  it('counts a "model not found" body as unavailable whatever the status', async () => {
    const calls = installFake((url, body) => {
      if (url.endsWith('/models')) return { status: 200, body: '{"data":[]}' };
      return modelOf(body) === 'a'
        ? { status: 400, body: '{"error":{"message":"The model a does not exist / model not found"}}' }
        : chat('');
    });
    const result = await testProviderTextModel(provider({ llmModel: 'a', models: ['b'] }));
    expect(result).toMatchObject({ model: 'b', content: 'OK' });
    expect(calls).toHaveLength(2);
  });

  it('reads the model list when every candidate was unavailable and tries the new text models', async () => {
    const calls = installFake((url, body) => {
      if (url.endsWith('/models'))
        return { status: 200, body: '{"data":[{"id":"a"},{"id":"gpt-image-2"},{"id":"fresh"}]}' };
      return modelOf(body) === 'fresh' ? chat('ok') : { status: 404, body: 'not found' };
    });
    const result = await testProviderTextModel(provider({ llmModel: 'a' }));
    expect(result.model).toBe('fresh');
    expect(calls.map((call) => (call.url.endsWith('/models') ? 'LIST' : modelOf(call.body)))).toEqual([
      'a',
      'LIST',
      'fresh',
    ]);
  });

  it('names the tried models and the last two errors when nothing answered', async () => {
    installFake((url, body) =>
      url.endsWith('/models')
        ? { status: 500, body: '{"message":"down"}' }
        : { status: 404, body: `no ${modelOf(body)}` },
    );
    await expect(testProviderTextModel(provider({ llmModel: 'a', models: ['b'] }))).rejects.toThrow(
      '文字模型测试失败：已尝试 a、b，均不可用。请在系统设置中读取模型，并选择可用于 chat/completions 的文字模型。 最近错误：b: HTTP 404 no b；读取模型列表失败：模型读取失败：HTTP 500，down',
    );
  });

  it('reports a provider with only image models and no listed text model as not configured', async () => {
    installFake(() => ({ status: 200, body: '{"data":[{"id":"gpt-image-2"}]}' }));
    await expect(testProviderTextModel(provider({ models: ['gpt-image-2', 'sora-2'] }))).rejects.toThrow(
      'Fake 未配置文字模型，请先读取模型或选择一个可用于 chat/completions 的文字模型。',
    );
  });
});

describe('tool optimisation calls', () => {
  const marketing = { task: '优化', userBrief: '夏季防晒' };
  const system = '营销系统消息';

  it('reads the prompt from the first known member and sends JSON mode', async () => {
    const calls = installFake(() => chat('这是结果 {"imagePrompt":" 海边 "}'));
    expect(await optimizeMarketingImageBrief(provider({ llmModel: 'm' }), marketing, system)).toEqual({
      prompt: '海边',
      model: 'm',
    });
    expect(calls[0].body).toMatchObject({ temperature: 0.25, response_format: { type: 'json_object' } });
    // The tool's own system message and request document go out unchanged.
    expect(calls[0].body).toMatchObject({
      messages: [
        { role: 'system', content: system },
        { role: 'user', content: JSON.stringify(marketing, null, 2) },
      ],
    });
  });

  it('fails when the caption member is missing', async () => {
    installFake(() => chat('{"text":"x"}'));
    await expect(generateMarketingCaption(provider({ llmModel: 'm' }), marketing, system)).rejects.toThrow(
      '营销生图配文生成返回 JSON 缺少 caption。',
    );
  });

  it('fails with the empty-answer message and tries no further model', async () => {
    const calls = installFake(() => chat('   '));
    await expect(
      optimizeMarketingImageBrief(provider({ llmModel: 'm', models: ['n'] }), marketing, system),
    ).rejects.toThrow('营销生图智能优化没有返回有效 JSON。');
    expect(calls).toHaveLength(1);
  });

  it('adds the last errors to the all-failed message of the marketing calls', async () => {
    installFake((_url, body) => ({ status: 404, body: `missing ${modelOf(body)}` }));
    await expect(generateMarketingCaption(provider({ llmModel: 'm' }), marketing, system)).rejects.toThrow(
      '营销生图配文生成失败：已尝试 m，均不可用。请在系统设置中选择可用的 LLM 文字模型。 最近错误：m: HTTP 404 missing m',
    );
  });

  it.each([
    ['```markdown\n要求一\n要求二\n```', '要求一\n要求二'],
    ['```\n纯文本\n```  ', '纯文本'],
    ['无围栏', '无围栏'],
  ])('customization answer %j', async (content, expected) => {
    installFake(() => chat(content));
    expect(await optimizeCustomizationRequirement(provider({ llmModel: 'm' }), { productName: 'p' }, 'sys')).toBe(
      expected,
    );
  });

  it('sends the system message and document of the tool as they are', async () => {
    const calls = installFake(() => chat('ok'));
    await optimizeCustomizationRequirement(provider({ llmModel: 'm' }), { productName: 'p' }, '定制系统消息');
    expect(calls[0].body).toMatchObject({
      temperature: 0.2,
      messages: [
        { role: 'system', content: '定制系统消息' },
        { role: 'user', content: JSON.stringify({ productName: 'p' }, null, 2) },
      ],
    });
  });

  it('fails before any request when the provider has no text model', async () => {
    const calls = installFake(() => chat('x'));
    await expect(
      optimizeCustomizationRequirement(provider({ models: ['gpt-image-2'] }), { productName: 'p' }, 'sys'),
    ).rejects.toThrow('Fake 未配置可用于定制要求优化的文字模型。');
    expect(calls).toHaveLength(0);
  });
});

describe('analyzeRoiWithAi', () => {
  const input = {
    mode: 'single' as const,
    productName: '杯子',
    platform: { id: 'amazon' },
    roiTemplate: {},
    values: {},
    result: {},
  };

  it.each([
    [{ llmModel: '', models: ['x'] }, ''],
    [{ llmModel: undefined as unknown as string, models: ['gpt-image-2', 'text-a'] }, 'text-a'],
    [{ llmModel: undefined as unknown as string, models: ['gpt-image-2'] }, 'gpt-image-2'],
  ])('chooses the model of %j', async (fields, model) => {
    const calls = installFake(() => chat('## 1. 一句话结论'));
    await analyzeRoiWithAi({ ...input, provider: provider(fields) });
    expect(modelOf(calls[0].body)).toBe(model);
    expect(calls[0].body).toMatchObject({ temperature: 0.2, stream: false });
  });

  it('sends the agent prompt as the system message, else the built-in analyst', async () => {
    const calls = installFake(() => chat('report'));
    await analyzeRoiWithAi({
      ...input,
      provider: provider({ llmModel: 'm' }),
      agent: { id: 'a', name: 'A', enabled: true, systemPrompt: '  我的 ROI Agent ' },
    });
    await analyzeRoiWithAi({
      ...input,
      provider: provider({ llmModel: 'm' }),
      agent: { id: 'a', name: 'A', enabled: true, systemPrompt: '  ' },
    });
    const systems = calls.map((call) => (call.body?.messages as { content: string }[])[0].content);
    expect(systems[0]).toBe('我的 ROI Agent');
    expect(systems[1]).toContain('id: ecommerce-roi-analyst');
    const user = JSON.parse((calls[0].body?.messages as { content: string }[])[1].content) as {
      outputContract: { requiredHeadings: string[] };
    };
    expect(user.outputContract.requiredHeadings[7]).toBe('## 8. 口径提醒');
  });

  it('fails without any model', async () => {
    installFake(() => chat('x'));
    await expect(
      analyzeRoiWithAi({ ...input, provider: provider({ llmModel: undefined as unknown as string }) }),
    ).rejects.toThrow('Fake 未配置可用于文本分析的模型。');
  });

  it('builds the request document with its members in order, the agent block and the comparison only for multi', () => {
    const base = {
      ...input,
      provider: provider({ llmModel: 'm' }),
      values: { salePrice: 99 },
      result: { roi: '未投放' },
    };
    const single = buildRoiRequestDocument(base);
    expect(single.startsWith('{\n  "task": ')).toBe(true);
    const read = JSON.parse(single) as Record<string, unknown>;
    expect(Object.keys(read)).toEqual([
      'task',
      'agent',
      'mode',
      'productName',
      'platform',
      'feeTemplate',
      'inputValues',
      'roiResult',
      'outputContract',
    ]);
    expect(read.task).toBe('请分析该产品是否适合在目标平台投放/放量，并给出可执行优化建议。');
    expect(read.agent).toEqual({
      id: 'ecommerce-roi-analyst',
      name: '电商投放 ROI 分析师',
      version: '0.1.0',
      language: 'zh-CN',
      source: 'builtin',
    });
    expect(read).toMatchObject({
      mode: 'single',
      productName: '杯子',
      inputValues: { salePrice: 99 },
      roiResult: { roi: '未投放' },
    });

    const rows = [{ sku: 'A1', title: '红色', inputValues: {}, issues: [], roiResult: {} }];
    const agent = { id: 'agent_roi', name: '我的 ROI Agent', enabled: true, systemPrompt: 'x' };
    const multi = JSON.parse(buildRoiRequestDocument({ ...base, mode: 'multi', agent, batchRows: rows })) as Record<
      string,
      unknown
    >;
    expect(Object.keys(multi)).toEqual([
      'task',
      'agent',
      'mode',
      'productName',
      'platform',
      'feeTemplate',
      'inputValues',
      'skuComparison',
      'roiResult',
      'outputContract',
    ]);
    expect(multi.task).toBe(
      '请对该产品的多个 SKU 做 ROI 对比分析，判断优先投放 SKU、风险 SKU、调价/控费建议，并给出可执行优化动作。',
    );
    expect(multi.agent).toMatchObject({ id: 'agent_roi', name: '我的 ROI Agent', source: 'agent-center' });
    expect(multi.skuComparison).toEqual(rows);
  });
});

describe('optimizeAgentProfile', () => {
  it('reads the answer with defaults and puts a prompt without the ten headings into the template', async () => {
    installFake(() => chat('{"kind":"robot","systemPrompt":"随便写"}'));
    const result = await optimizeAgentProfile(provider({ llmModel: 'm' }), { keyword: '乐天主图' });
    expect(result.kind).toBe('analysis');
    expect(result.name).toBe('电商 Agent');
    expect(result.description).toBe('负责指定电商场景的分析、生成或优化任务。');
    for (const heading of AGENT_PROMPT_HEADINGS) expect(result.systemPrompt).toContain(heading);
    expect(result.systemPrompt).toContain('- 围绕“乐天主图”完成电商运营、内容生成或投放分析任务。');
  });

  it('keeps a structured prompt as answered', async () => {
    const structured = AGENT_PROMPT_HEADINGS.slice()
      .reverse()
      .map((heading) => `${heading}\n- x`)
      .join('\n\n');
    installFake(() =>
      chat(JSON.stringify({ name: 'N', description: 'D', kind: 'prompt', systemPrompt: ` ${structured} ` })),
    );
    expect(await optimizeAgentProfile(provider({ llmModel: 'm' }), {})).toEqual({
      name: 'N',
      description: 'D',
      kind: 'prompt',
      systemPrompt: structured,
    });
  });

  it('uses the agent-optimisation failure message for a non-2xx answer', async () => {
    installFake(() => ({ status: 429, body: '{"error":{"message":"slow down"}}' }));
    await expect(optimizeAgentProfile(provider({ llmModel: 'm' }), {})).rejects.toThrow(
      'Agent 优化失败：HTTP 429，slow down',
    );
  });

  it('fails without a text model', async () => {
    await expect(
      optimizeAgentProfile(provider({ llmModel: undefined as unknown as string, models: ['sora-2'] }), {}),
    ).rejects.toThrow('Fake 未配置可用于 Agent 优化的文字模型。');
  });
});

describe('without the host', () => {
  it('asks the user to save the key first and sends nothing', async () => {
    const apimart = builtInProviders()[0];
    await expect(listProviderModels(apimart)).rejects.toThrow(`请先保存 ${apimart.name} 的 API Key。`);
  });
});
