// Tool windows in the real application: the tools page opens a tool in its own native window, which starts
// from the host's snapshot and stays in step with the main window; a second open re-focuses; closing the
// main window closes every window.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, describe, it } from 'node:test';
import { attachToolWindowPage, invoke, saveScreenshot, startApp, toolWindowTargets } from './harness.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function ready(page) {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
}

async function showToolsPage(page) {
  await page.evaluate(() => document.querySelector('.nav-item[data-page="tools"]').click());
  await page.waitForSelector('[data-tool-card="main-image"]', { timeout: 15_000 });
}

async function openToolWindows(page) {
  const answer = await invoke(page, 'list_open_tool_windows', {});
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value.map((window) => window.toolId).sort();
}

async function loadedPreferences(page) {
  const answer = await invoke(page, 'load_state', {});
  assert.equal(answer.ok, true, JSON.stringify(answer));
  return answer.value.preferences ?? {};
}

const BINDING = { toolId: 'main-image', agentId: 'agent_e2e_window', isDefault: true };
// The agent the binding names: a binding to an agent that does not exist is repaired away on load.
const AGENT = {
  id: 'agent_e2e_window',
  name: '窗口联动 Agent',
  description: '',
  kind: 'prompt',
  source: 'user',
  version: 1,
  toolScope: ['main-image'],
  platformScope: [],
  scenarioTags: [],
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
  systemPrompt: '你是商品套图提示词助手。',
  enabled: true,
};

/** The bindings of the main-image tool, whatever the order of the other tools' bindings. */
const mainImageBindings = (preferences) =>
  (preferences.toolAgentBindings ?? []).filter((binding) => binding.toolId === 'main-image');

describe('tool windows', () => {
  let app;
  let home;

  after(async () => {
    await app?.stop({ keepHome: true });
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('the tools page lists every tool; reserved tools cannot be opened', async () => {
    app = await startApp();
    home = app.home;
    await ready(app.page);
    await showToolsPage(app.page);
    const cards = await app.page.$$eval('[data-tool-card]', (items) =>
      items.map((item) => ({
        id: item.getAttribute('data-tool-card'),
        button: item.querySelector('button.primary').textContent,
        disabled: item.querySelector('button.primary').disabled,
      })),
    );
    assert.deepEqual(
      cards.map((card) => card.id),
      ['roi-calculator', 'main-image', 'custom-product-image', 'competitor-template', 'text-to-image', 'text-to-video', 'image-to-video'],
    );
    assert.deepEqual(cards.find((card) => card.id === 'text-to-video'), { id: 'text-to-video', button: '功能预留', disabled: true });
    assert.equal(cards.find((card) => card.id === 'main-image').button, '打开工具');
    assert.match(await app.page.$eval('.tools-running', (element) => element.textContent), /当前没有运行中的工具/);
  });

  it('opens a tool in its own window from its card, with the dock and the running strip in step', async () => {
    await app.page.click('[data-tool-open="main-image"]');
    const toolPage = await attachToolWindowPage(app.browser, 'main-image');
    await toolPage.waitForSelector('[data-tool-window="main-image"][data-tool-ready="true"]', { timeout: 30_000 });
    assert.equal(await toolPage.title(), 'MERX · 电商套图生成 v1.0.4');
    assert.ok(await toolPage.$('[data-tool-coming="main-image"]'), 'a tool without a view yet says it is coming');
    await saveScreenshot(toolPage, 'tool-window-main-image');

    await app.page.waitForSelector('[data-tool-dock="main-image"]', { timeout: 10_000 });
    await app.page.waitForFunction(() => document.querySelector('[data-tool-open="main-image"]')?.textContent === '聚焦窗口', { timeout: 10_000 });
    assert.match(await app.page.$eval('.tools-running', (element) => element.textContent), /当前运行 1 个工具.*电商套图生成/);
    assert.deepEqual(await openToolWindows(app.page), ['main-image']);
    await saveScreenshot(app.page, 'tool-window-main-dock');

    // The tool window's own start-up and the page loads are in the runtime log.
    await sleep(500);
    const logs = await invoke(app.page, 'query_runtime_records', { options: { kind: 'log', limit: 200 } });
    const events = logs.value.map((entry) => entry.event);
    for (const expected of ['tool_window.open_requested', 'tool_window.opened_or_focused', 'tool_window.bootstrap_started', 'tool_window.bootstrap_state_loaded', 'tool_window.webview_load_finished']) {
      assert.ok(events.includes(expected), `${expected} in ${events.join(', ')}`);
    }
  });

  it('a preference changed in the tool window reaches the main window and its stored state', async () => {
    const toolPage = await attachToolWindowPage(app.browser, 'main-image');
    // What the tool window's agent binding does: broadcast the new preferences to every window.
    await toolPage.evaluate(
      async (binding, agent) => {
        const snapshot = await window.merxHost.invoke('load_tool_window_bootstrap_state', {});
        const current = snapshot.preferences ?? {};
        const preferences = {
          ...current,
          agentProfiles: [...(current.agentProfiles ?? []), agent],
          toolAgentBindings: [...(current.toolAgentBindings ?? []).filter((b) => b.toolId !== binding.toolId), binding],
        };
        await window.merxHost.emit('runtime-preferences-updated', preferences);
      },
      BINDING,
      AGENT,
    );
    // The main window takes it and writes the shell state (debounced).
    await app.page.waitForFunction(async () => {
      const state = await window.merxHost.invoke('load_state', {});
      return JSON.stringify(state.preferences?.toolAgentBindings ?? []).includes('agent_e2e_window');
    }, { timeout: 10_000, polling: 200 });
    assert.deepEqual(mainImageBindings(await loadedPreferences(app.page)), [BINDING]);
  });

  it('a second open re-focuses; twenty rapid opens leave one window per tool', async () => {
    const before = (await toolWindowTargets(app.browser)).length;
    await app.page.click('[data-tool-open="main-image"]');
    await sleep(500);
    assert.equal((await toolWindowTargets(app.browser)).length, before, 'no second window for the same tool');

    const answers = await app.page.evaluate(() => {
      const tools = ['roi-calculator', 'text-to-image', ' main-image ', 'roi-calculator'];
      return Promise.all(
        Array.from({ length: 20 }, (_, index) =>
          window.merxHost.invoke('open_tool_window', { toolId: tools[index % tools.length], title: 'MERX · e2e' }).then(
            (value) => value,
            (error) => `error: ${error}`,
          ),
        ),
      );
    });
    assert.deepEqual(answers, Array(20).fill(true));
    assert.deepEqual(await openToolWindows(app.page), ['main-image', 'roi-calculator', 'text-to-image']);
    await app.page.waitForFunction(() => document.querySelectorAll('[data-tool-dock]').length === 3, { timeout: 10_000 });
    // The debugging protocol learns of new pages a moment after they exist.
    const perTool = async () => (await toolWindowTargets(app.browser)).map((url) => new URL(url).searchParams.get('toolId')).sort();
    for (let i = 0; i < 50 && (await perTool()).length < 3; i += 1) await sleep(200);
    await sleep(1000);
    assert.deepEqual(await perTool(), ['main-image', 'roi-calculator', 'text-to-image']);
  });

  it('bad tool ids open nothing and say why', async () => {
    for (const toolId of ['a/b', '   ', '../main', '工具']) {
      const answer = await invoke(app.page, 'open_tool_window', { toolId, title: 'x' });
      assert.deepEqual(answer, { ok: false, error: '工具 ID 不合法。' }, toolId);
    }
    assert.deepEqual(await openToolWindows(app.page), ['main-image', 'roi-calculator', 'text-to-image']);
  });

  it('closing a tool window removes its dock entry in the main window', async () => {
    const toolPage = await attachToolWindowPage(app.browser, 'text-to-image');
    await toolPage.waitForSelector('[data-tool-ready="true"]', { timeout: 30_000 });
    // Clicked after the evaluation returns: the page goes away with its window.
    await toolPage.evaluate(() => {
      setTimeout(() => document.querySelector('.tool-window-header button[title="关闭工具窗口"]').click(), 50);
    });
    await app.page.waitForFunction(() => !document.querySelector('[data-tool-dock="text-to-image"]'), { timeout: 10_000 });
    assert.deepEqual(await openToolWindows(app.page), ['main-image', 'roi-calculator']);
  });

  it('a tool window page that never finishes loading is reported once by the watchdog; a finished one is not', async () => {
    // The host's page-load reports, delivered to the main window the way the host delivers them.
    await app.page.evaluate(async () => {
      const report = (label, event) =>
        window.merxHost.emitTo('main', 'tool-window-page-load', { toolId: label.slice(5), label, url: `merx://localhost/?toolId=${label.slice(5)}`, event });
      await report('tool-stuck-e2e', 'started');
      await report('tool-fine-e2e', 'started');
      await report('tool-fine-e2e', 'finished');
    });
    await sleep(13_500);
    const logs = await invoke(app.page, 'query_runtime_records', { options: { kind: 'log', limit: 500 } });
    const timeouts = logs.value.filter((entry) => entry.event === 'tool_window.webview_load_timeout');
    assert.deepEqual(timeouts.map((entry) => entry.metadata.label), ['tool-stuck-e2e']);
    assert.equal(timeouts[0].message, '工具窗口 WebView 页面加载超过 12 秒未完成');
  });

  it('closing the main window closes every tool window and ends the application', async () => {
    const closing = invoke(app.page, 'close_current_window', {}).catch(() => null);
    const deadline = Date.now() + 20_000;
    while (app.process.exitCode === null && Date.now() < deadline) await sleep(200);
    await closing;
    assert.notEqual(app.process.exitCode, null, 'the application ended with its main window');
  });

  it('after a restart the tool window starts from the preference changed in the other window', async () => {
    await app.stop({ keepHome: true });
    app = await startApp({ home });
    await ready(app.page);
    assert.deepEqual(await openToolWindows(app.page), [], 'no tool window survives the restart');
    assert.deepEqual(mainImageBindings(await loadedPreferences(app.page)), [BINDING]);
    const opened = await invoke(app.page, 'open_tool_window', { toolId: 'main-image', title: 'MERX · 电商套图生成' });
    assert.deepEqual(opened, { ok: true, value: true });
    const toolPage = await attachToolWindowPage(app.browser, 'main-image');
    const snapshot = await toolPage.evaluate(() => window.merxHost.invoke('load_tool_window_bootstrap_state', {}));
    assert.deepEqual(mainImageBindings(snapshot.preferences), [BINDING]);
    assert.deepEqual(Object.keys(snapshot), ['providers', 'keyPresence', 'preferences', 'storageInfo']);
  });
});
