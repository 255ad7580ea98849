// Runtime records written through the page bridge survive a restart of the application and come back paged,
// filtered, counted and searched.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

const pad = (n) => String(n).padStart(2, '0');
const task = (n) => ({
  id: `task_e2e_${pad(n)}`,
  createdAt: `2024-05-${pad(1 + (n % 28))}T08:00:${pad(n)}.000Z`,
  status: n % 3 === 0 ? 'failed' : 'succeeded',
  progress: n,
  toolName: '电商套图',
  productName: n === 7 ? 'Озон летнее платье' : `夏季连衣裙 ${n}`,
});
const ids = (result) => result.value.map((record) => record.id);

async function ok(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.equal(answer.ok, true, `${command}: ${answer.error}`);
  return answer;
}

// The main window writes its own shell state after start-up, once its key-presence checks of the eleven
// built-in providers have answered. Waiting for that write keeps it from landing after the test's own.
async function settledShellState(page) {
  const deadline = Date.now() + 20_000;
  for (;;) {
    const state = await ok(page, 'load_state', {});
    if (Object.keys(state.value.keyPresence ?? {}).length >= 11) return state.value;
    assert.ok(Date.now() < deadline, 'the main window never wrote its shell state');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

const byTool = (preferences) => ({
  ...preferences,
  toolAgentBindings: [...(preferences.toolAgentBindings ?? [])].sort((a, b) =>
    `${a.toolId} ${a.agentId}`.localeCompare(`${b.toolId} ${b.agentId}`),
  ),
});

describe('runtime records across a restart', () => {
  let app;
  let home;
  let savedPreferences;

  after(async () => {
    await app?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('writes records, logs and the shell state through the bridge', async () => {
    app = await startApp();
    home = app.home;
    const { page } = app;
    await ok(page, 'init_app_storage', {});
    for (let n = 1; n <= 45; n += 1) await ok(page, 'upsert_runtime_record', { kind: 'task', payload: task(n) });
    await ok(page, 'upsert_runtime_record', {
      kind: 'asset',
      payload: { id: 'asset_e2e_1', title: '主图 01', metadata: { toolId: 'roi' }, type: 'image' },
    });
    await ok(page, 'append_runtime_logs', {
      entries: [
        { id: 'log_e2e_1', level: 'error', category: 'e2e', message: '上传网关超时', statusCode: 504 },
        { id: '  ', level: 'error', category: 'e2e', message: 'never stored' },
        { id: 'log_e2e_2', level: 'info', category: 'e2e', message: '任务完成' },
      ],
    });
    const settled = await settledShellState(page);
    savedPreferences = { ...settled.preferences, language: 'e2e-kept-across-restarts' };
    await ok(page, 'save_state', {
      state: { ...settled, preferences: savedPreferences, tasks: [], assets: [], logs: [] },
    });
    assert.deepEqual(await invoke(page, 'query_runtime_records', { options: { kind: 'settings' } }), {
      ok: false,
      error: '未知运行时记录类型。',
    });
    await app.stop({ keepHome: true });
    app = undefined;
  });

  it('answers them paged and filtered after the restart', async () => {
    app = await startApp({ home });
    const { page } = app;
    await ok(page, 'init_app_storage', {});

    const first = await ok(page, 'query_runtime_records', { options: { kind: 'task', status: 'succeeded', limit: 30 } });
    const succeeded = Array.from({ length: 45 }, (_, i) => task(i + 1))
      .filter((t) => t.status === 'succeeded')
      .sort((a, b) => (a.createdAt < b.createdAt ? 1 : -1))
      .map((t) => t.id);
    assert.deepEqual(ids(first), succeeded.slice(0, 30));
    const second = await ok(page, 'query_runtime_records', {
      options: { kind: 'task', status: ' succeeded ', limit: 30, offset: 30 },
    });
    assert.deepEqual(ids(second), succeeded.slice(30));
    assert.deepEqual(await invoke(page, 'count_runtime_records', { options: { kind: 'task', status: 'failed' } }), {
      ok: true,
      value: 15,
    });
    const byProgress = await ok(page, 'query_runtime_records', {
      options: { kind: 'task', status: 'failed', sort: 'progress', limit: 3 },
    });
    assert.deepEqual(ids(byProgress), ['task_e2e_45', 'task_e2e_42', 'task_e2e_39']);

    // Free text: Cyrillic through the search table and through the two-character fallback.
    assert.deepEqual(ids(await ok(page, 'query_runtime_records', { options: { kind: 'task', query: 'Озон' } })), [
      'task_e2e_07',
    ]);
    assert.deepEqual(ids(await ok(page, 'query_runtime_records', { options: { kind: 'task', query: 'Оз' } })), [
      'task_e2e_07',
    ]);
    assert.deepEqual(ids(await ok(page, 'query_runtime_records', { options: { kind: 'log', query: '504' } })), [
      'log_e2e_1',
    ]);
    assert.deepEqual(
      ids(await ok(page, 'query_runtime_records', { options: { kind: 'log', category: 'e2e', sort: 'oldest' } })),
      ['log_e2e_1', 'log_e2e_2'],
    );
    assert.deepEqual(ids(await ok(page, 'query_runtime_records', { options: { kind: 'asset', toolId: 'roi' } })), [
      'asset_e2e_1',
    ]);

    const diagnostics = await ok(page, 'rebuild_log_fts', {});
    assert.equal(diagnostics.value.ready, true);
    assert.equal(diagnostics.value.tokenizer, 'trigram');
    assert.equal(diagnostics.value.indexedRows, diagnostics.value.logRows);

    const state = await ok(page, 'load_state', {});
    // The window merges the agent bindings with the defaults at start-up, which may reorder them (the
    // marketing tool's binding goes first); every binding and every other preference comes back.
    assert.deepEqual(byTool(state.value.preferences), byTool(savedPreferences));
    assert.ok(state.value.tasks.some((t) => t.id === 'task_e2e_45'));

    await ok(page, 'delete_runtime_record', { kind: 'task', id: 'task_e2e_45' });
    assert.deepEqual(await invoke(page, 'count_runtime_records', { options: { kind: 'task', status: 'failed' } }), {
      ok: true,
      value: 14,
    });
    await saveScreenshot(page, 'records-after-restart');
  });
});
