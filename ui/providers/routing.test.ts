import { describe, expect, it, vi } from 'vitest';
import { builtInProviders, type ProviderConfig } from './catalog';
import { ProviderHttpError } from '../core/errors';
import {
  createProviderErrorLogEntry,
  createToolDisabledLogEntry,
  createToolLogEntry,
  listProviderRoutes,
  pickProviderRoute,
  routeModel,
  runWithProviderFailover,
  type RoutingContext,
} from './routing';
import type { LogEntry } from '../core/logEntries';

const builtIns = builtInProviders();
const byId = (id: string) => builtIns.find((provider) => provider.id === id) as ProviderConfig;

function context(overrides: Partial<RoutingContext> = {}): RoutingContext & { logged: LogEntry[] } {
  const logged: LogEntry[] = [];
  return {
    providers: builtIns,
    provider: byId('apimart'),
    preferences: { defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' },
    providerKeyPresence: {},
    platform: { id: 'amazon' },
    log: (entries) => logged.push(...entries),
    logged,
    ...overrides,
  };
}

const httpError = (status: number) => new ProviderHttpError(`调用失败：HTTP ${status}`, { statusCode: status });
const failover = { toolId: 'text-to-image', toolName: '营销生图', eventPrefix: 'marketing_image' };

describe('listProviderRoutes', () => {
  it('falls back to the mirror when the main provider has no key', () => {
    const route = pickProviderRoute(context({ providerKeyPresence: { 'apimart-mirror': true } }), 'image');
    expect(route).toMatchObject({
      provider: { id: 'apimart-mirror' },
      model: 'gpt-image-2',
      usedFallback: true,
      reason: 'APIMart: API Key 未就绪',
    });
  });

  it('tries the main provider once when it is also the current one, then the backup, then the rest in list order', () => {
    const presence = Object.fromEntries(builtIns.map((provider) => [provider.id, true]));
    const ids = listProviderRoutes(context({ providerKeyPresence: presence }), 'llm').map((route) => route.provider.id);
    const rest = builtIns.map((provider) => provider.id).filter((id) => id !== 'apimart' && id !== 'apimart-mirror');
    expect(ids).toEqual(['apimart', 'apimart-mirror', ...rest]);
  });

  it('orders main, current and backup providers and drops unknown ids', () => {
    const presence = { openai: true, evolink: true, deepseek: true };
    const routes = listProviderRoutes(
      context({
        provider: byId('evolink'),
        preferences: { defaultProviderId: 'openai', fallbackProviderId: 'nowhere' },
        providerKeyPresence: presence,
      }),
      'llm',
    );
    expect(routes.map((route) => route.provider.id).slice(0, 2)).toEqual(['openai', 'evolink']);
    expect(routes[0].usedFallback).toBe(false);
  });

  it('uses the current provider as main when the preference is empty', () => {
    const route = pickProviderRoute(
      context({
        provider: byId('deepseek'),
        preferences: { defaultProviderId: '', fallbackProviderId: '' },
        providerKeyReady: true,
        providerKeyPresence: undefined,
      }),
      'llm',
    );
    expect(route).toMatchObject({ provider: { id: 'deepseek' }, usedFallback: false, reason: '' });
  });

  it('asks the resolver first when the context has one', () => {
    const resolve = vi.fn((id: string) => id === 'evolink');
    const route = pickProviderRoute(
      context({ resolveProviderKeyReady: resolve, providerKeyPresence: { apimart: true } }),
      'video',
    );
    expect(route?.provider.id).toBe('evolink');
  });
});

describe('routeModel', () => {
  const p = (fields: Partial<ProviderConfig>): ProviderConfig => ({
    ...byId('openai'),
    llmModel: '',
    visionModel: '',
    imageModel: '',
    videoModel: '',
    ...fields,
  });
  it.each([
    [{ models: ['flux-pro', 'kling-1', 'qwen-max'] }, 'llm', 'qwen-max'],
    [{ models: ['flux-pro'] }, 'llm', 'flux-pro'],
    [{ models: [] }, 'llm', undefined],
    [{ llmModel: 'l', models: ['gpt-4o'] }, 'vision', 'l'],
    [{ models: ['deepseek-chat', 'qwen-vl-max'] }, 'vision', 'qwen-vl-max'],
    [{ models: ['sora-2', 'deepseek-chat'] }, 'vision', 'deepseek-chat'],
    [{ models: ['deepseek-chat', 'Kolors-v2'] }, 'image', 'Kolors-v2'],
    [{ models: ['deepseek-chat'] }, 'image', undefined],
    [{ models: ['hailuo-02'] }, 'video', 'hailuo-02'],
    [{ videoModel: 'v', models: [] }, 'video', 'v'],
  ] as const)('%j for %s', (fields, kind, model) => {
    expect(routeModel(p(fields as unknown as Partial<ProviderConfig>), kind)).toBe(model);
  });
});

describe('runWithProviderFailover', () => {
  const ready = { providerKeyPresence: { apimart: true, 'apimart-mirror': true, evolink: true } };

  it('moves on after a 429, logs one retry warning and answers the second route', async () => {
    const ctx = context(ready);
    const seen: string[] = [];
    const result = await runWithProviderFailover(
      ctx,
      'image',
      async ({ route, attemptIndex, attemptCount, previousErrors }) => {
        seen.push(`${route.provider.id}:${attemptIndex}/${attemptCount}:${previousErrors.length}`);
        if (attemptIndex === 0) throw httpError(429);
        return route.provider.id;
      },
      { ...failover, metadata: { apiKey: 'sk-1', note: 'x'.repeat(700) } },
    );
    expect(result).toBe('apimart-mirror');
    expect(seen).toEqual(['apimart:0/3:0', 'apimart-mirror:1/3:1']);
    expect(ctx.logged).toHaveLength(1);
    expect(ctx.logged[0]).toMatchObject({
      level: 'warning',
      event: 'marketing_image.provider_failover_retry',
      message: 'APIMart 调用失败，准备尝试备用 Provider。',
      recoverable: true,
      providerId: 'apimart',
      platformId: 'amazon',
      statusCode: 429,
      source: 'text-to-image',
      scope: '营销生图',
      metadata: {
        kind: 'image',
        attemptIndex: 1,
        attemptCount: 3,
        providerCandidateCount: 3,
        retryable: true,
        errorCode: 'provider_rate_limited',
        apiKey: '[redacted]',
      },
    });
  });

  it('rethrows a 401 without a second attempt', async () => {
    const ctx = context(ready);
    const error = httpError(401);
    const operation = vi.fn(async () => {
      throw error;
    });
    await expect(runWithProviderFailover(ctx, 'llm', operation, failover)).rejects.toBe(error);
    expect(operation).toHaveBeenCalledTimes(1);
    expect(ctx.logged.map((entry) => [entry.level, entry.event, entry.recoverable])).toEqual([
      ['error', 'marketing_image.provider_failed', false],
    ]);
  });

  it('logs the last retryable failure as an error and rethrows it', async () => {
    const ctx = context({ providerKeyPresence: { apimart: true, 'apimart-mirror': true } });
    const last = httpError(503);
    let calls = 0;
    await expect(
      runWithProviderFailover(
        ctx,
        'image',
        async () => {
          calls += 1;
          throw calls === 2 ? last : httpError(500);
        },
        failover,
      ),
    ).rejects.toBe(last);
    expect(ctx.logged.map((entry) => entry.level)).toEqual(['warning', 'error']);
  });

  it('explains why no provider offers the kind', async () => {
    const chatOnly = builtIns.filter((provider) => !provider.capabilities.includes('image'));
    const ctx = context({
      providers: chatOnly,
      provider: chatOnly[0],
      preferences: { defaultProviderId: chatOnly[0].id, fallbackProviderId: '' },
    });
    const expected = `没有可用的 image Provider。${chatOnly.map((provider) => `${provider.name}: 缺少 image 能力`).join('；')}`;
    await expect(runWithProviderFailover(ctx, 'image', async () => 1, failover)).rejects.toThrow(expected);
  });

  it('names the filter label and adds no reason for routes the filter removed', async () => {
    const ctx = context({ providerKeyPresence: { apimart: true } });
    await expect(
      runWithProviderFailover(ctx, 'image', async () => 1, {
        ...failover,
        routeFilter: () => false,
        routeFilterLabel: '支持图生图',
      }),
    ).rejects.toThrow(/^没有可用的 image Provider；当前工具要求：支持图生图。APIMart 镜像: API Key 未就绪；/);
  });

  it('passes a partial success through without a second provider', async () => {
    const ctx = context(ready);
    const operation = vi.fn(async () => ({ images: 1, failed: 2 }));
    expect(await runWithProviderFailover(ctx, 'image', operation, failover)).toEqual({ images: 1, failed: 2 });
    expect(operation).toHaveBeenCalledTimes(1);
    expect(ctx.logged).toEqual([]);
  });
});

describe('tool log entries', () => {
  const base = { toolId: 'roi-calculator', toolName: 'ROI 计算器', event: 'roi.x', message: 'm' };

  it('redacts sensitive members and cuts long strings one level deep', () => {
    const entry = createToolLogEntry({
      ...base,
      metadata: { apiKey: 'sk-abc', access_token: 't', long: 'y'.repeat(700), nested: { short: 'ok' }, count: 3 },
    });
    expect(entry.metadata).toMatchObject({
      toolId: 'roi-calculator',
      toolName: 'ROI 计算器',
      apiKey: '[redacted]',
      access_token: '[redacted]',
      count: 3,
      nested: { short: 'ok' },
    });
    expect(entry.metadata?.long).toBe(`${'y'.repeat(600)}...[truncated]`);
    expect(entry).toMatchObject({ level: 'info', category: 'ui', scope: 'ROI 计算器', source: 'roi-calculator' });
  });

  it('takes provider and platform ids from the context when not given', () => {
    const entry = createToolLogEntry({ ...base, context: { provider: { id: 'evolink' }, platform: { id: 'taobao' } } });
    expect(entry).toMatchObject({ providerId: 'evolink', platformId: 'taobao' });
  });

  it('builds disabled and provider-error entries', () => {
    expect(createToolDisabledLogEntry({ ...base, disabledReason: 'no key' })).toMatchObject({
      level: 'warning',
      recoverable: true,
      metadata: { disabledReason: 'no key' },
    });
    const error = createProviderErrorLogEntry({
      ...base,
      error: new ProviderHttpError('x: HTTP 401', { statusCode: 401, providerRequestId: 'r1' }),
    });
    expect(error).toMatchObject({
      level: 'error',
      category: 'provider',
      statusCode: 401,
      recoverable: false,
      metadata: { errorCode: 'provider_auth_failed', providerRequestId: 'r1', retryable: false },
    });
  });
});
