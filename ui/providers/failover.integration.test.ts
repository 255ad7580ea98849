// @vitest-environment jsdom
// Routing, failover and agent prompts end to end over loopback HTTP: the client operations run against the
// fake provider, with a stand-in for the host's relay that adds each provider's key as the host would.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../e2e/fakeProvider.mjs';
import { builtInProviders, type ProviderConfig } from './catalog';
import { ProviderHttpError } from '../core/errors';
import { defaultToolAgentBindings, presetAgentProfiles, resolveToolAgent } from '../runtime/agents';
import { saveAgentDraft, newAgentDraft } from './agentCenter';
import { analyzeRoiWithAi, listProviderModels, readChatCompletion, requestProvider } from './providerClient';
import { runWithProviderFailover, type RoutingContext } from './routing';
import type { LogEntry } from '../core/logEntries';

let fake: FakeProvider;
const keys: Record<string, string> = {
  'provider:apimart': 'sk-main',
  'provider:apimart-mirror': 'sk-backup',
  'provider:evolink': 'sk-third',
};

beforeAll(async () => {
  fake = await startFakeProvider();
  for (const key of Object.values(keys)) fake.addProvider(key, { chat: (body) => `answer from ${String(body.model)}` });
});
afterAll(async () => {
  await fake.close();
});

function installRelay() {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
    if (command !== 'provider_request') throw new Error(`unexpected ${command}`);
    const response = await fetch(String(args?.url), {
      method: String(args?.method),
      headers: {
        Authorization: `Bearer ${keys[String(args?.keyRef)] ?? ''}`,
        ...(args?.body !== undefined ? { 'Content-Type': 'application/json' } : {}),
      },
      body: args?.body !== undefined ? JSON.stringify(args.body) : undefined,
    });
    return { status: response.status, headers: Object.fromEntries(response.headers), body: await response.text() };
  });
  window.merxHost = { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() };
}

afterEach(() => {
  fake.clearFaults();
  fake.requests.length = 0;
  delete window.merxHost;
});

function routing(): RoutingContext & { logged: LogEntry[] } {
  const providers: ProviderConfig[] = builtInProviders().map((provider) => ({ ...provider, baseURL: fake.baseURL }));
  const logged: LogEntry[] = [];
  return {
    providers,
    provider: providers[0],
    preferences: { defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' },
    providerKeyPresence: { apimart: true, 'apimart-mirror': true, evolink: true },
    platform: { id: 'amazon' },
    log: (entries) => logged.push(...entries),
    logged,
  };
}

const chatOperation = async ({ route }: { route: { provider: ProviderConfig; model: string } }) => {
  const response = await requestProvider(route.provider, 'chat/completions', {
    method: 'POST',
    body: { model: route.model, stream: false, messages: [{ role: 'user', content: 'hi' }] },
  });
  if (!response.ok) throw new ProviderHttpError(`HTTP ${response.status}`, { statusCode: response.status });
  return (await readChatCompletion(response)).choices?.[0]?.message.content;
};

const options = { toolId: 'roi-calculator', toolName: 'ROI 计算器', eventPrefix: 'roi' };

describe('failover over loopback', () => {
  it('a 429 from the main provider moves to the backup, with the retry logged', async () => {
    installRelay();
    fake.fail({ key: 'sk-main' }, { status: 429, message: 'rate limited' });
    const context = routing();
    expect(await runWithProviderFailover(context, 'llm', chatOperation, options)).toBe('answer from gpt-5.4-mini');
    expect(fake.requests.map((request) => request.key)).toEqual(['sk-main', 'sk-backup']);
    expect(context.logged.map((entry) => [entry.level, entry.event, entry.providerId])).toEqual([
      ['warning', 'roi.provider_failover_retry', 'apimart'],
    ]);
    expect(JSON.stringify(context.logged)).not.toContain('sk-main');
  });

  it('a 401 from the main provider ends the run without touching the backup', async () => {
    installRelay();
    fake.fail({ key: 'sk-main' }, { status: 401 });
    const context = routing();
    await expect(runWithProviderFailover(context, 'llm', chatOperation, options)).rejects.toMatchObject({
      statusCode: 401,
    });
    expect(fake.requests.map((request) => request.key)).toEqual(['sk-main']);
    expect(context.logged.map((entry) => entry.event)).toEqual(['roi.provider_failed']);
  });

  it('a numeric error code in a 2xx answer, a malformed body and a cut connection are read as failures', async () => {
    installRelay();
    const provider = { ...builtInProviders()[0], baseURL: fake.baseURL };
    fake.fail({ path: '/models' }, { malformed: true, times: 1 });
    await expect(listProviderModels(provider)).rejects.toThrow(SyntaxError);
    fake.fail({ path: '/models' }, { cut: true, times: 1 });
    await expect(listProviderModels(provider)).rejects.toThrow();
    fake.fail({ path: '/models' }, { status: 500, message: 'boom', times: 1 });
    await expect(listProviderModels(provider)).rejects.toThrow('模型读取失败：HTTP 500，boom');
    expect(await listProviderModels(provider)).toEqual(['gpt-5.4-mini', 'gpt-image-2']);
  });
});

describe('an agent from the center drives the system prompt', () => {
  it('the bound agent of the ROI tool is the system message the provider receives', async () => {
    installRelay();
    const preferences = { agentProfiles: presetAgentProfiles(), toolAgentBindings: defaultToolAgentBindings() };
    const draft = { ...newAgentDraft(), name: '利润红线 Agent', systemPrompt: '# 自定义\n只看利润红线。' };
    const saved = saveAgentDraft(preferences, draft, ['roi-calculator'], '利润');
    const resolved = resolveToolAgent('roi-calculator', saved.agent.id, saved.preferences);
    expect(resolved.agent?.name).toBe('利润红线 Agent');
    const provider = { ...builtInProviders()[0], baseURL: fake.baseURL };
    await analyzeRoiWithAi({
      provider,
      agent: resolved.agent,
      mode: 'single',
      productName: '杯子',
      platform: { id: 'amazon' },
      roiTemplate: {},
      values: {},
      result: {},
    });
    const system = fake.requests.at(-1)?.json?.messages?.[0]?.content ?? '';
    expect(system).toBe(saved.agent.systemPrompt);
    expect(system).toContain('- 你是 利润红线 Agent。');
    expect(fake.requests.at(-1)?.authorization).toBe('Bearer sk-main');
  });
});
