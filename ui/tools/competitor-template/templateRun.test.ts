// Competitor-template rows over loopback against the fake provider.
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders, type ProviderConfig } from '../../providers/catalog';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord, TaskRecord, ToolRunRecord } from '../../runtime/records';
import { createLoopbackPort } from '../shared/testing/loopbackPort';
import { emptyRow, type TemplateReference, type TemplateResult, type TemplateRow } from './competitorModel';
import { GENERIC_POLICY, buildRowPrompt } from './referencePolicy';
import { UploadShare, runTemplateRow, type RowRunInput } from './templateRun';
import type { ToolRunStore } from '../shared/runStore';

let fake: FakeProvider;
beforeAll(async () => {
  fake = await startFakeProvider();
  fake.addProvider('sk-t1', { pollsUntilDone: 1 });
  fake.addProvider('sk-t2', { pollsUntilDone: 1 });
});
afterAll(async () => {
  await fake.close();
});
afterEach(() => fake.clearFaults());

const ref = (id: string, localPath: string, slot: 'source' | 'template', rowId: string): TemplateReference => ({
  id,
  name: `${id}.png`,
  mime: 'image/png',
  size: 3,
  localPath,
  previewUrl: '',
  rowId,
  slot,
});

function setup(rows: TemplateRow[]) {
  const tasks = new Map<string, TaskRecord>();
  const runs = new Map<string, ToolRunRecord>();
  const assets: AssetRecord[] = [];
  const logs: LogEntry[] = [];
  const store: ToolRunStore = {
    enqueueTask: (input) => {
      const task: TaskRecord = {
        id: `task_${tasks.size + 1}`,
        status: 'queued',
        progress: 0,
        createdAt: '',
        updatedAt: '',
        outputAssetIds: [],
        platformId: '',
        providerId: '',
        ...input,
      };
      tasks.set(task.id, task);
      return task;
    },
    updateTask: (id, patch) => tasks.set(id, { ...(tasks.get(id) as TaskRecord), ...patch }),
    saveToolRun: (record) => runs.set(record.id, record),
    updateToolRun: (id, patch) => runs.set(id, { ...(runs.get(id) as ToolRunRecord), ...patch }),
    recordAsset: ({ asset }) => {
      assets.push(asset);
      return asset;
    },
    log: (entries) => logs.push(...entries),
  };
  const all = builtInProviders();
  const providers = ['apimart', 'apimart-mirror'].map((id) => ({
    ...(all.find((item) => item.id === id) as ProviderConfig),
    baseURL: fake.baseURL,
  }));
  const port = createLoopbackPort({
    keys: { 'provider:apimart': 'sk-t1', 'provider:apimart-mirror': 'sk-t2' },
    workspaceDir: '/ws',
  });
  const results = new Map<string, TemplateResult>();
  const input = (row: TemplateRow, position: number, uploads: UploadShare): RowRunInput => ({
    store,
    port,
    routing: {
      providers,
      provider: providers[0],
      preferences: { defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' },
      providerKeyPresence: { apimart: true, 'apimart-mirror': true },
      log: (entries) => logs.push(...entries),
    },
    uploads,
    provider: providers[0],
    model: 'gpt-image-2',
    row,
    position,
    ratio: '3:4',
    prompt: buildRowPrompt({
      agentName: '竞品图套版 Agent',
      policy: GENERIC_POLICY,
      summary: '',
      requirement: row.requirement,
      ratio: '3:4',
    }),
    policy: GENERIC_POLICY,
    agent: { id: 'competitor-template-agent', name: '竞品图套版 Agent' },
    allReferences: () =>
      rows
        .flatMap((item) => [item.source, item.template])
        .filter((item): item is TemplateReference => item !== undefined),
    polling: { intervalMs: 5, maxDurationMs: 2_000 },
    onResult: (patch) => results.set(row.id, { ...(results.get(row.id) ?? row.result), ...patch }),
    onReferences: () => undefined,
    onNotice: () => undefined,
  });
  return { store, tasks, runs, assets, logs, port, results, input };
}

function twoRows(): TemplateRow[] {
  const a = emptyRow(1);
  const b = emptyRow(2);
  a.source = ref('s1', '/ws/references/shared.png', 'source', a.id);
  a.template = ref('t1', '/ws/references/comp-a.png', 'template', a.id);
  b.source = ref('s2', '/ws/references/shared.png', 'source', b.id);
  b.template = ref('t2', '/ws/references/comp-b.png', 'template', b.id);
  return [a, b];
}

describe('competitor template rows', () => {
  it('runs two rows in parallel, uploading the shared picture one once, picture one first', async () => {
    const rows = twoRows();
    const env = setup(rows);
    const uploads = new UploadShare(env.port, ['/ws']);
    const before = fake.requestsFor('sk-t1', '/images/generations').length;
    const outcome = await Promise.all(rows.map((row, index) => runTemplateRow(env.input(row, index + 1, uploads))));
    expect(outcome).toEqual(['succeeded', 'succeeded']);
    expect(env.port.uploadsFromPath.filter((path) => path.endsWith('shared.png'))).toHaveLength(1);
    const created = fake.requestsFor('sk-t1', '/images/generations').slice(before);
    expect(created).toHaveLength(2);
    for (const request of created) expect((request.json?.image_urls as string[]).length).toBe(2);
    expect(env.assets.map((asset) => asset.title).sort()).toEqual(['竞品图套版-01', '竞品图套版-02']);
    expect([...env.tasks.values()].map((task) => task.inputSummary).sort()).toEqual([
      '第 1 行 · 竞品图套版 Agent · 1 张',
      '第 2 行 · 竞品图套版 Agent · 1 张',
    ]);
    expect(env.results.get(rows[0].id)?.state).toBe('ready');
  });

  it('moves a row to the backup provider after a retryable failure', async () => {
    const [row] = twoRows();
    const env = setup([row]);
    fake.fail({ key: 'sk-t1', path: '/images/generations' }, { status: 502, times: 1 });
    const before = fake.requestsFor('sk-t2', '/images/generations').length;
    expect(await runTemplateRow(env.input(row, 1, new UploadShare(env.port, ['/ws'])))).toBe('succeeded');
    expect(fake.requestsFor('sk-t2', '/images/generations').length).toBe(before + 1);
    expect(env.assets[0].providerId).toBe('apimart-mirror');
  });

  it('keeps a provider-reported failure on the row without moving on', async () => {
    const [row] = twoRows();
    const env = setup([row]);
    fake.fail(
      { key: 'sk-t1', path: /\/tasks\// },
      { status: 200, body: { data: { status: 'failed', error: { message: '参考图不清晰' } } }, times: 1 },
    );
    const before = fake.requestsFor('sk-t2', '/images/generations').length;
    expect(await runTemplateRow(env.input(row, 1, new UploadShare(env.port, ['/ws'])))).toBe('failed');
    expect(fake.requestsFor('sk-t2', '/images/generations').length).toBe(before);
    expect(env.results.get(row.id)).toMatchObject({ state: 'failed', errorSummary: '参考图不清晰' });
    expect([...env.tasks.values()][0]).toMatchObject({ status: 'failed', errorSummary: '参考图不清晰' });
  });
});
