// The set runner end to end over loopback: the fake provider answers uploads, creates and polls; the
// loopback port stands in for the host's relay and asset commands.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders, type ProviderConfig } from '../../providers/catalog';
import type { RoutingContext } from '../../providers/routing';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord } from '../../runtime/records';
import { getPlatformProfile } from '../../core/platformProfiles';
import { createLoopbackPort, type LoopbackPort } from '../shared/testing/loopbackPort';
import type { ImageHostPort } from '../shared/hostPort';
import type { ReferenceImage } from '../shared/pipeline';
import { OUTPUT_KINDS } from '../shared/outputKinds';
import {
  SlotCancellation,
  planSuiteChunks,
  runSuiteChunks,
  suiteTaskProgress,
  summarizeSuite,
  type SlotPatch,
  type SlotResult,
  type SuiteRunInput,
  type SuiteSlot,
  type SuiteUnit,
} from './suiteRun';

let fake: FakeProvider;
const keys = { 'provider:apimart': 'sk-main', 'provider:apimart-mirror': 'sk-backup' };

beforeAll(async () => {
  fake = await startFakeProvider();
  fake.addProvider('sk-main', { pollsUntilDone: 1 });
  fake.addProvider('sk-backup', { pollsUntilDone: 1 });
});
afterAll(async () => {
  await fake.close();
});
afterEach(() => {
  fake.clearFaults();
  fake.requests.length = 0;
});

function routing(providerIds: string[] = ['apimart', 'apimart-mirror']): RoutingContext & { logged: LogEntry[] } {
  const providers: ProviderConfig[] = builtInProviders()
    .filter((provider) => providerIds.includes(provider.id))
    .map((provider) => ({ ...provider, baseURL: fake.baseURL }));
  const logged: LogEntry[] = [];
  return {
    providers,
    provider: providers[0],
    preferences: { defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' },
    providerKeyPresence: Object.fromEntries(providerIds.map((id) => [id, true])),
    platform: { id: 'amazon' },
    log: (entries) => logged.push(...entries),
    logged,
  };
}

/** Twelve pictures over the four kinds, each with its own prompt. */
function twelveSlots(): { slots: SuiteSlot[]; units: SuiteUnit[] } {
  const counts = { main: 5, detail: 5, sku: 1, whiteBackground: 1 };
  const slots: SuiteSlot[] = OUTPUT_KINDS.flatMap((kind) =>
    Array.from({ length: counts[kind] }, (_, index) => ({
      id: `${kind}-${index}-slot`,
      outputType: kind,
      index,
      size: kind === 'detail' ? '3:4' : '1:1',
    })),
  );
  const units = slots.map((slot) => unit(slot, `prompt of ${slot.id}`));
  return { slots, units };
}

function unit(slot: SuiteSlot, prompt: string): SuiteUnit {
  return {
    slotId: slot.id,
    id: `${slot.outputType}-${slot.index + 1}-r`,
    prompt,
    blueprintId: 'bp',
    blueprintName: 'BP',
    promptJson: { output: { type: slot.outputType } },
  };
}

const photo: ReferenceImage = {
  id: 'ref_1',
  name: 'photo.png',
  mime: 'image/png',
  size: 3,
  localPath: '/workspace/references/photo.png',
  previewUrl: '',
  file: { name: 'photo.png', type: 'image/png', arrayBuffer: () => Promise.resolve(new Uint8Array([1, 2, 3]).buffer) },
};

interface Harness {
  input: SuiteRunInput;
  port: LoopbackPort;
  recorded: AssetRecord[];
  patches: Map<string, SlotPatch[]>;
  notices: string[];
  maxInFlight: () => number;
}

function harness(
  overrides: Partial<SuiteRunInput> = {},
  failDownload?: (url: string) => boolean,
  base?: LoopbackPort,
): Harness {
  const port = base ?? createLoopbackPort({ keys, failDownload });
  // Tasks in flight: from their create answer to their last poll.
  let inFlight = 0;
  let peak = 0;
  const counted: ImageHostPort = {
    ...port,
    request: async (provider, path, options) => {
      const response = await port.request(provider, path, options);
      const text = await response.text();
      if (path === '/images/generations' && response.ok) peak = Math.max(peak, ++inFlight);
      if (path.startsWith('/tasks/') && (!response.ok || !text.includes('"processing"'))) inFlight -= 1;
      return response;
    },
  };
  const recorded: AssetRecord[] = [];
  const patches = new Map<string, SlotPatch[]>();
  const notices: string[] = [];
  const context = routing();
  const { slots, units } = twelveSlots();
  const input: SuiteRunInput = {
    port: counted,
    routing: context,
    provider: context.providers[0],
    model: 'gpt-image-2',
    runId: 'suite_run',
    taskId: 'task_local',
    slots,
    units,
    references: [photo],
    ownedRoots: ['/workspace'],
    base: {
      productName: '沙琪玛',
      brandName: '',
      sellingPoints: '松软',
      language: '简体中文 / Chinese Simplified / 中国大陆',
      platform: getPlatformProfile('amazon'),
      resolution: '1k',
    },
    polling: { intervalMs: 20, maxDurationMs: 5_000 },
    recordAsset: (asset) => {
      recorded.push(asset);
      return asset;
    },
    onSlot: (slotId, patch) => patches.set(slotId, [...(patches.get(slotId) ?? []), patch]),
    onFailover: (notice) => notices.push(notice),
    ...overrides,
  };
  return { input, port, recorded, patches, notices, maxInFlight: () => peak };
}

const byStatus = (results: readonly SlotResult[], status: SlotResult['status']) =>
  results.filter((result) => result.status === status);

describe('planning chunks', () => {
  const slot = (id: string, size = '1:1'): SuiteSlot => ({ id, outputType: 'main', index: 0, size });
  it('shares a task between pictures of the same kind, size and prompt, cut to the model size', () => {
    const slots = [slot('a'), slot('b'), slot('c'), slot('d', '3:4')];
    const units = [unit(slots[0], 'same'), unit(slots[1], 'same'), unit(slots[2], 'same'), unit(slots[3], 'same')];
    expect(planSuiteChunks(slots, units, 2).map((chunk) => [chunk.id, chunk.slots.map((item) => item.id)])).toEqual([
      ['main::1:1::same', ['a', 'b']],
      ['main::1:1::same::batch-2', ['c']],
      ['main::3:4::same', ['d']],
    ]);
    expect(planSuiteChunks(slots, units, 1)).toHaveLength(4);
  });

  it.each([
    [0, 12, 24],
    [6, 12, 59],
    [12, 12, 94],
    [13, 12, 96],
  ])('task progress after %i of %i pictures is %i', (finished, total, progress) => {
    expect(suiteTaskProgress(finished, total)).toBe(progress);
  });
});

describe('a twelve-picture run against the fake provider', () => {
  it('saves every picture, six tasks at a time, uploading the photo once per provider', async () => {
    // Tasks that take a while, so the first wave is still running when the sixth is created, even on a busy machine.
    fake.addProvider('sk-steady', { taskLatencyMs: 600 });
    const run = harness({}, undefined, createLoopbackPort({ keys: { 'provider:apimart': 'sk-steady' } }));
    const outcome = await runSuiteChunks(run.input);
    expect(outcome.concurrency).toBe(6);
    expect(run.maxInFlight()).toBe(6);
    expect(byStatus(outcome.results, 'succeeded')).toHaveLength(12);
    expect(run.recorded.map((asset) => asset.title)).toContain('沙琪玛-商品主图-05');
    expect(
      run.recorded.every(
        (asset) => asset.filePath?.startsWith('/workspace/generated-') && asset.toolId === 'main-image',
      ),
    ).toBe(true);
    expect(fake.requestsFor('sk-steady', '/uploads/images')).toHaveLength(1);
    const creates = fake.requestsFor('sk-steady', '/images/generations');
    expect(creates).toHaveLength(12);
    expect(creates[0].json).toMatchObject({
      model: 'gpt-image-2',
      n: 1,
      resolution: '1K',
      image_urls: [expect.stringMatching(/^http:\/\/127\.0\.0\.1:\d+\/files\//)],
    });
    const statuses = run.patches.get('main-0-slot')?.map((patch) => patch.status) ?? [];
    expect([...new Set(statuses)]).toEqual(['submitted', 'polling', 'downloading', 'succeeded']);
    expect(run.patches.get('main-0-slot')?.at(-1)).toMatchObject({
      progress: 100,
      asset: { title: '沙琪玛-商品主图-01' },
    });
  });

  it('moves a retryable failure to the backup provider with a notice, and keeps a provider-reported failure failed', async () => {
    fake.fail({ key: 'sk-main', path: '/images/generations' }, { status: 503, times: 1 });
    fake.fail(
      { key: 'sk-main', path: /^\/tasks\// },
      { status: 200, body: { data: { status: 'failed', error: { message: '内容安全审核未通过' } } }, times: 1 },
    );
    const context = routing();
    const run = harness({ routing: context, provider: context.providers[0] });
    const outcome = await runSuiteChunks(run.input);
    expect(byStatus(outcome.results, 'succeeded')).toHaveLength(11);
    const failed = byStatus(outcome.results, 'failed');
    expect(failed.map((result) => [result.errorSummary, result.phase])).toEqual([['内容安全审核未通过', 'provider']]);
    expect(run.notices).toEqual(['APIMart 调用失败，准备尝试备用 Provider。']);
    expect(fake.requestsFor('sk-backup', '/images/generations')).toHaveLength(1);
    expect(fake.requestsFor('sk-backup', '/uploads/images')).toHaveLength(1);
    expect(run.recorded.filter((asset) => asset.providerId === 'apimart-mirror')).toHaveLength(1);
    expect(context.logged.map((entry) => entry.event)).toEqual(['image_suite.provider_failover_retry']);
    const summary = summarizeSuite(outcome.results, 12);
    expect([summary.taskStatus, summary.errorSummary, summary.notice]).toEqual([
      'succeeded',
      '有 1 张图片生成失败。',
      '本次完成 11/12 张，成功图片已写入画廊。',
    ]);
  });

  it('fails only the pictures hit by a 500 mid-poll or a failed download, when no backup is left', async () => {
    const context = routing(['apimart']);
    fake.fail({ key: 'sk-main', path: /^\/tasks\// }, { status: 500, times: 1 });
    let downloads = 0;
    const run = harness({ routing: context, provider: context.providers[0] }, () => ++downloads === 3);
    const outcome = await runSuiteChunks(run.input);
    expect(byStatus(outcome.results, 'succeeded')).toHaveLength(10);
    const [polled] = byStatus(outcome.results, 'failed');
    expect(polled.errorSummary).toContain('fake HTTP 500');
    const [unsaved] = byStatus(outcome.results, 'remote_ready');
    expect(unsaved.errorSummary).toBe('图片已生成但未入库：E_DOWNLOAD: 远程图片下载失败：HTTP 502');
    expect(unsaved.remoteUrl).toMatch(/^http:\/\/127\.0\.0\.1/);
    expect(summarizeSuite(outcome.results, 12).notice).toBe('第三方已生成 11/12 张，本地入库 10 张，1 张待重新同步。');
  });

  it('fails the pictures a task did not return and a task answering no picture at all', async () => {
    fake.addProvider('sk-short', { imagesPerTask: 1 });
    const context = routing(['apimart']);
    const short = createLoopbackPort({ keys: { 'provider:apimart': 'sk-short' } });
    const slots: SuiteSlot[] = [0, 1, 2].map((index) => ({ id: `s${index}`, outputType: 'main', index, size: '1:1' }));
    const units = slots.map((slot) => unit(slot, 'identical'));
    const run = harness({ port: short, routing: context, provider: context.providers[0], slots, units });
    const outcome = await runSuiteChunks(run.input);
    expect(outcome.chunks).toHaveLength(1);
    expect(outcome.results.map((result) => [result.slotId, result.status, result.errorSummary ?? ''])).toEqual([
      ['s0', 'succeeded', ''],
      ['s1', 'failed', '图片任务已完成，但返回图片数量少于请求数量。'],
      ['s2', 'failed', '图片任务已完成，但返回图片数量少于请求数量。'],
    ]);

    fake.fail({ key: 'sk-short', path: /^\/tasks\// }, { status: 200, body: { data: { status: 'completed' } } });
    const empty = await runSuiteChunks({ ...run.input, slots: slots.slice(0, 1), units: units.slice(0, 1) });
    expect(empty.results[0].errorSummary).toBe('图片任务已完成，但响应中没有生成图片 URL。');
  });

  it('cancels one picture without failing over or touching the others', async () => {
    fake.addProvider('sk-slow-cancel', { taskLatencyMs: 200 });
    const context = routing();
    const cancellation = new SlotCancellation();
    const run = harness(
      { routing: context, provider: context.providers[0], cancellation },
      undefined,
      createLoopbackPort({ keys: { 'provider:apimart': 'sk-slow-cancel', 'provider:apimart-mirror': 'sk-backup' } }),
    );
    const onSlot = run.input.onSlot;
    run.input.onSlot = (slotId, patch) => {
      onSlot?.(slotId, patch);
      if (slotId === 'detail-1-slot' && patch.status === 'polling') cancellation.cancel(slotId);
    };
    const outcome = await runSuiteChunks(run.input);
    expect(
      outcome.results
        .filter((result) => result.status === 'failed')
        .map((result) => [result.slotId, result.errorSummary]),
    ).toEqual([['detail-1-slot', '图片任务已取消。']]);
    expect(byStatus(outcome.results, 'succeeded')).toHaveLength(11);
    expect(fake.requestsFor('sk-backup', '/images/generations')).toHaveLength(0);
    expect(context.logged).toEqual([]);
  });

  it('never uploads a reference by a path the application did not write', async () => {
    const context = routing(['apimart']);
    const foreign: ReferenceImage = { ...photo, file: undefined, localPath: '/etc/shadow' };
    const run = harness({ routing: context, provider: context.providers[0], references: [foreign] });
    const outcome = await runSuiteChunks(run.input);
    expect(run.port.uploadsFromPath).toEqual([]);
    expect(byStatus(outcome.results, 'failed')).toHaveLength(12);
    expect(outcome.results[0].errorSummary).toBe('当前环境无法读取已恢复的本地图片，请重新选择图片文件。');
    expect(summarizeSuite(outcome.results, 12)).toMatchObject({
      taskStatus: 'failed',
      notice: '本次完成 0/12 张，没有图片写入画廊。',
    });
  });
});

describe('run summary', () => {
  const result = (status: SlotResult['status'], remote: boolean): SlotResult => ({
    slotId: 's',
    groupId: 'g',
    outputType: 'main',
    index: 0,
    status,
    phase: 'provider',
    ...(remote ? { remoteUrl: 'https://a' } : {}),
  });
  it.each([
    [
      [result('succeeded', true), result('failed', false)],
      'succeeded',
      '有 1 张图片生成失败。',
      '本次完成 1/2 张，成功图片已写入画廊。',
    ],
    [
      [result('remote_ready', true), result('remote_ready', true)],
      'failed',
      '有 2 张已生成但本地入库失败，可稍后重新同步。',
      '第三方已生成 2/2 张，本地入库 0 张，2 张待重新同步。',
    ],
    [
      [result('failed', false), result('remote_ready', true)],
      'failed',
      '有 1 张图片生成失败。 有 1 张已生成但本地入库失败，可稍后重新同步。',
      '第三方已生成 1/2 张，本地入库 0 张，1 张待重新同步。',
    ],
    [[result('failed', false)], 'failed', '有 1 张图片生成失败。', '本次完成 0/1 张，没有图片写入画廊。'],
  ])('%#', (results, status, errorSummary, notice) => {
    expect(summarizeSuite(results, results.length)).toMatchObject({ taskStatus: status, errorSummary, notice });
  });
});
