// The ROI calculator in the real window: a JD case typed in and read back from the page, a marketplace
// switch, multi-SKU with an invalid row, the draft across a restart, the AI analysis against the loopback fake
// provider (a 429 that fails over to the backup provider, and a cancel), and a card and a report exported
// into the workspace's exports folder and recorded in the gallery. Also the tool in its own window.
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider } from './fakeProvider.mjs';
import { attachToolWindowPage, invoke, saveScreenshot, startApp } from './harness.mjs';
import { openToolInline, ready, text, typeInto, waitForLocalStorageOnDisk, waitText } from './pageActions.mjs';

const KEY_MAIN = `sk-roi-main-${process.pid}`;
const KEY_BACKUP = `sk-roi-backup-${process.pid}`;
const ANALYSIS = [
  '## 1. 一句话结论',
  '可小预算验证 <img src=x onerror="window.__pwned=1">',
  '## 2. 关键指标判断',
  '- 建议把京准通广告费控制在每单八十元以内',
  '- 优先用短视频和直播承接并测试三组素材点击率',
].join('\n');

const single = (key) => `[data-roi-panel="single"] [data-roi-field="${key}"] input`;
const figure = (name) => `[data-roi-panel="single"] [data-roi-figure="${name}"]`;

async function ok(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.ok(answer.ok, `${command}: ${answer.error}`);
  return answer.value;
}

async function settledState(page) {
  for (let attempt = 0; attempt < 100; attempt += 1) {
    const state = await ok(page, 'load_state', {});
    if (Object.keys(state.keyPresence ?? {}).length >= 11) return state;
    await new Promise((done) => setTimeout(done, 200));
  }
  throw new Error('the main window never wrote its shell state');
}

async function openRoiInline(page) {
  await ready(page);
  await openToolInline(page, 'roi-calculator', '[data-roi-tool]');
}

async function records(page, kind, predicate = () => true) {
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const found = (await ok(page, 'query_runtime_records', { options: { kind, limit: 500 } })).filter(predicate);
    if (found.length > 0) return found;
    await new Promise((done) => setTimeout(done, 200));
  }
  return [];
}

describe('ROI calculator', () => {
  let app;
  let fake;
  let home;
  let exportsDir;

  before(async () => {
    fake = await startFakeProvider();
    const answer = () => ANALYSIS;
    fake.addProvider(KEY_MAIN, { models: ['gpt-5.4-mini'], chat: answer });
    fake.addProvider(KEY_BACKUP, { models: ['gpt-5.4-mini'], chat: answer });
    home = mkdtempSync(join(tmpdir(), 'merx-e2e-roi-'));
    exportsDir = join(home, '.local', 'share', 'com.merx.ecommerce-toolbox', 'workspace', 'assets', 'exports');
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
    const info = await ok(app.page, 'get_app_storage_info', {});
    exportsDir = info.exportsDir;
    // Restart with the dialog answering into the real exports folder, the two providers pointed at the fake.
    const state = await settledState(app.page);
    const providers = state.providers.map((provider) =>
      provider.id === 'apimart' || provider.id === 'apimart-mirror' ? { ...provider, baseURL: fake.baseURL } : provider,
    );
    const preferences = { ...state.preferences, defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' };
    await ok(app.page, 'save_state', { state: { ...state, providers, preferences, tasks: [], assets: [], logs: [] } });
    await app.stop({ keepHome: true });
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
  });

  after(async () => {
    await app?.stop({ keepHome: true });
    await fake?.close();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('computes a JD case from typed inputs on every keystroke', async () => {
    const { page } = app;
    await openRoiInline(page);
    await page.select('[data-roi-platform-select]', '京东');
    await page.waitForSelector('[data-roi-tool][data-roi-platform="京东"]');
    await page.waitForSelector('[data-roi-panel="single"]');
    await typeInto(page, single('price'), '199');
    await waitText(page, figure('netProfit'), '199');
    await typeInto(page, single('cost'), '80');
    await typeInto(page, single('shipping'), '12');
    await typeInto(page, single('transactionServiceFeeRate'), '5');
    await typeInto(page, single('categoryCommissionRate'), '3');
    await typeInto(page, single('refundRate'), '5%');
    await page.$eval('[data-roi-group="optional"]', (details) => {
      details.open = true;
    });
    await typeInto(page, single('adSpend'), '30');
    await typeInto(page, single('adRebateRate'), '10');
    await typeInto(page, single('conversionRate'), '2');
    // 199 − 80 − 12 − 9.95 − 5.97 − 9.95 = 81.13 before ads; ads 30 × 0.9 = 27.
    await waitText(page, figure('netProfit'), '54.13');
    assert.equal(await text(page, figure('profitMargin')), '27.2%');
    assert.equal(await text(page, figure('roi')), '2.0');
    assert.equal(await text(page, figure('breakEvenAdSpend')), '81.13');
    assert.equal(await text(page, figure('breakEvenRoas')), '2.21');
    assert.equal(await text(page, figure('maxCpc')), '1.62');
    assert.equal(await text(page, figure('contributionMargin')), '40.8%');
    assert.equal(await page.$eval(single('refundRate'), (input) => input.value), '5');
    assert.equal(await text(page, '[data-roi-badge]'), '具备投放空间');
    assert.match(await text(page, '[data-roi-template]'), /京东/);
    await saveScreenshot(page, 'roi-jd-case');
  });

  it('reads grouped and full-width numbers, refuses text beside the field, and marks an invalid percent', async () => {
    const { page } = app;
    await typeInto(page, single('price'), '1,299');
    assert.equal(await page.$eval(single('price'), (input) => input.value), '1299');
    await typeInto(page, single('price'), '１９９');
    await waitText(page, figure('netProfit'), '54.13');
    await typeInto(page, single('cost'), '八十');
    await page.waitForSelector('[data-roi-panel="single"] [data-roi-field-message="cost"]');
    assert.match(await text(page, '[data-roi-field-message="cost"]'), /无法识别的数字/);
    // Refused text counts as 0: the figures say so rather than keeping a stale number.
    await waitText(page, figure('netProfit'), '134.13');
    await typeInto(page, single('cost'), '80');
    await typeInto(page, single('refundRate'), '150');
    await waitText(page, '[data-roi-field-message="refundRate"]', '百分比字段必须在 0 到 100 之间');
    assert.equal(await text(page, '[data-roi-badge]'), '需修正');
    assert.match(await text(page, '[data-roi-insights]'), /输入需修正/);
    await typeInto(page, single('refundRate'), '5');
    await waitText(page, figure('netProfit'), '54.13');
  });

  it('switches marketplace to fresh defaults and back', async () => {
    const { page } = app;
    await page.select('[data-roi-platform-select]', 'amazon');
    await page.waitForSelector('[data-roi-tool][data-roi-platform="amazon"]');
    await waitText(page, figure('netProfit'), '0');
    assert.equal(await text(page, figure('roi')), '未投放');
    assert.equal(await text(page, figure('breakEvenRoas')), '∞');
    assert.ok(await page.$('[data-roi-panel="single"] [data-roi-field="referralFeeRate"]'), 'Amazon fields are shown');
    await page.select('[data-roi-platform-select]', '京东');
    await page.waitForSelector('[data-roi-tool][data-roi-platform="京东"]');
    await typeInto(page, single('price'), '199');
    await typeInto(page, single('cost'), '80');
    await waitText(page, figure('netProfit'), '119');
  });

  it('compares SKUs, with an invalid row kept out of the profitable count', async () => {
    const { page } = app;
    await page.click('[data-roi-mode-button="multi"]');
    await page.waitForSelector('[data-roi-panel="multi"]');
    await page.click('[data-roi-action="add-sku"]');
    await waitText(page, '[data-roi-sku-count]', '3 个 SKU 正在对比');
    const rows = await page.$$eval('[data-roi-sku-row]', (cards) => cards.map((card) => card.getAttribute('data-roi-sku-row')));
    const rowField = (row, key) => `[data-roi-sku-row="${row}"] [data-roi-field="${key}"] input`;
    await typeInto(page, rowField(rows[0], 'price'), '100');
    await typeInto(page, rowField(rows[0], 'cost'), '40');
    await typeInto(page, rowField(rows[1], 'price'), '50');
    await typeInto(page, rowField(rows[1], 'cost'), '60');
    await typeInto(page, rowField(rows[2], 'price'), '80');
    await typeInto(page, rowField(rows[2], 'refundRate'), '150');
    await waitText(page, `[data-roi-sku-row="${rows[2]}"] [data-roi-field-message="refundRate"]`, '百分比字段必须在 0 到 100 之间');
    assert.equal(await text(page, `[data-roi-sku-result="${rows[2]}"] [data-roi-sku-decision]`), '需修正');
    assert.equal(await text(page, `[data-roi-sku-result="${rows[1]}"] [data-roi-sku-decision]`), '暂不建议');
    assert.equal(await text(page, `[data-roi-sku-result="${rows[0]}"] [data-roi-sku-decision]`), '可优先测试');
    assert.equal(await text(page, '[data-roi-summary="skuCount"]'), '3');
    assert.equal(await text(page, '[data-roi-summary="profitable"]'), '1');
    // (0.6 − 0.2 − 0.5) / 3 with the invalid row's −50 % refund-driven margin included.
    assert.equal(await text(page, '[data-roi-summary="averageMargin"]'), '-3.3%');
    assert.match(await text(page, '[data-roi-diagnosis="multi"]'), /建议分层小预算测试/);
    await page.click(`[data-roi-sku-row="${rows[2]}"] header button`);
    await waitText(page, '[data-roi-sku-count]', '2 个 SKU 正在对比');
    await saveScreenshot(page, 'roi-multi');
    await page.click('[data-roi-mode-button="single"]');
    await page.waitForSelector('[data-roi-panel="single"]');
  });

  it('restores the draft after a restart', async () => {
    await typeInto(app.page, '[data-roi-panel="single"] [data-roi-product]', '保温杯');
    await app.page.waitForFunction(() => localStorage.getItem('merx-tool-draft:roi-calculator:default:v1')?.includes('保温杯'));
    const draft = await app.page.evaluate(() => JSON.parse(localStorage.getItem('merx-tool-draft:roi-calculator:default:v1')));
    await waitForLocalStorageOnDisk(app, draft.updatedAt);
    await app.stop({ keepHome: true });
    app = await startApp({ home, env: { MERX_TEST_DIALOG_SAVE: exportsDir } });
    const { page } = app;
    await openRoiInline(page);
    // The calculator opens again on the marketplace of its last draft, JD, with that draft.
    await page.waitForSelector('[data-roi-tool][data-roi-platform="京东"]');
    await waitText(page, '[data-roi-notice]', '已恢复上次未完成测算');
    assert.equal(await page.$eval('[data-roi-panel="single"] [data-roi-product]', (input) => input.value), '保温杯');
    await waitText(page, figure('netProfit'), '119');
    const logs = await records(page, 'log', (entry) => entry.event === 'roi.draft.restored');
    assert.equal(logs.length, 1);
  });

  it('runs the AI analysis through the bound agent, failing over from a 429, shown as text and saved to history', async () => {
    const { page } = app;
    // Keys go into the session's credential store; the settings window tells the others they are there.
    await ok(page, 'save_provider_key', { keyRef: 'provider:apimart', apiKey: KEY_MAIN });
    await ok(page, 'save_provider_key', { keyRef: 'provider:apimart-mirror', apiKey: KEY_BACKUP });
    await page.evaluate(() => window.merxHost.emit('runtime-key-presence-updated', { apimart: true, 'apimart-mirror': true }));
    // An agent of the user's own, bound to the calculator as its default (what the agent center saves).
    await page.evaluate(async () => {
      const { preferences } = await window.merxHost.invoke('load_state', {});
      const now = new Date().toISOString();
      const agent = {
        id: 'agent_e2e_roi',
        name: '大促利润复核 Agent',
        description: '',
        kind: 'analysis',
        source: 'user',
        version: 1,
        toolScope: ['roi-calculator'],
        platformScope: [],
        scenarioTags: [],
        createdAt: now,
        updatedAt: now,
        systemPrompt: '# Agent Role\n你是大促利润复核顾问，先看保本线再看放量。',
        enabled: true,
      };
      const bindings = preferences.toolAgentBindings.map((binding) =>
        binding.toolId === 'roi-calculator' ? { ...binding, isDefault: false } : binding,
      );
      await window.merxHost.emit('runtime-preferences-updated', {
        ...preferences,
        agentProfiles: [...preferences.agentProfiles, agent],
        toolAgentBindings: [...bindings, { toolId: 'roi-calculator', agentId: agent.id, isDefault: true }],
      });
    });
    await page.waitForFunction(() => document.querySelector('[data-roi-ai="single"]')?.textContent.includes('大促利润复核 Agent'), { timeout: 10_000 });
    fake.fail({ key: KEY_MAIN, path: '/chat/completions' }, { status: 429, times: 1 });
    await page.waitForFunction(() => !document.querySelector('[data-roi-action="analyze"]')?.disabled, { timeout: 10_000 }).catch(async (error) => {
      throw new Error(`analysis unavailable: ${await text(page, '[data-roi-ai="single"]')} (${error.message})`);
    });
    await page.click('[data-roi-action="analyze"]');
    await page.waitForSelector('[data-roi-ai-preview]', { timeout: 30_000 });
    const preview = await text(page, '[data-roi-ai-preview]');
    assert.match(preview, /<img src=x onerror/);
    assert.equal(await page.$('[data-roi-ai="single"] img'), null);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);

    assert.equal(fake.requestsFor(KEY_MAIN, '/chat/completions').length, 1);
    const [served] = fake.requestsFor(KEY_BACKUP, '/chat/completions');
    assert.ok(served, 'the backup provider answered');
    const state = await ok(page, 'load_state', {});
    const binding = state.preferences.toolAgentBindings.find((item) => item.toolId === 'roi-calculator' && item.isDefault);
    const agent = state.preferences.agentProfiles.find((item) => item.id === binding.agentId);
    assert.equal(agent.id, 'agent_e2e_roi');
    assert.equal(served.json.messages[0].content, agent.systemPrompt.trim());
    const request = JSON.parse(served.json.messages[1].content);
    assert.equal(request.inputValues.price, 199);
    assert.deepEqual(request.agent, { id: agent.id, name: agent.name, version: '0.1.0', language: 'zh-CN', source: 'agent-center' });

    // The calculations kept while typing are there too; this is the analysis's own record.
    const [record] = await records(page, 'roiHistory', (item) => item.origin !== 'auto');
    assert.equal(record.providerId, 'apimart-mirror');
    assert.equal(record.mode, 'single');
    assert.equal(record.productName, '保温杯');
    assert.equal(record.aiAnalysis, ANALYSIS);
    assert.ok((await records(page, 'toolRun', (run) => run.id === `toolrun_${record.id}`)).length === 1);
    assert.ok((await records(page, 'log', (entry) => entry.event === 'roi.ai_analysis.provider_failover_retry')).length >= 1);
    assert.ok((await records(page, 'log', (entry) => entry.event === 'roi.ai_analysis.success')).length === 1);
    await page.waitForSelector(`[data-roi-history-item="${record.id}"]`);
  });

  it('cancels a slow analysis without saving it', async () => {
    const { page } = app;
    // Calculations typed earlier are kept in the history as well; the cancelled analysis must add nothing.
    const historyBefore = (await ok(page, 'query_runtime_records', { options: { kind: 'roiHistory', limit: 50 } })).length;
    fake.fail({ key: KEY_MAIN, path: '/chat/completions' }, { delayMs: 4000, times: 1 });
    await page.click('[data-roi-action="analyze"]');
    await page.waitForSelector('[data-roi-progress]');
    assert.match(await text(page, '[data-roi-progress]'), /正在请求 APIMart/);
    await page.click('[data-roi-action="cancel-analysis"]');
    await waitText(page, '[data-roi-notice]', '已取消 AI 分析');
    await page.waitForFunction(() => !document.querySelector('[data-roi-progress]'));
    await new Promise((done) => setTimeout(done, 4500));
    assert.equal((await ok(page, 'query_runtime_records', { options: { kind: 'roiHistory', limit: 50 } })).length, historyBefore);
  });

  it('shows a 401 of the main provider as its error and does not move to the backup', async () => {
    const { page } = app;
    const backupCalls = fake.requestsFor(KEY_BACKUP, '/chat/completions').length;
    const historyBefore = (await ok(page, 'query_runtime_records', { options: { kind: 'roiHistory', limit: 50 } })).length;
    fake.fail({ key: KEY_MAIN, path: '/chat/completions' }, { status: 401, times: 1 });
    await page.click('[data-roi-action="analyze"]');
    await page.waitForSelector('[data-roi-ai-error]', { timeout: 30_000 });
    assert.match(await text(page, '[data-roi-ai-error]'), /401/);
    assert.equal(fake.requestsFor(KEY_BACKUP, '/chat/completions').length, backupCalls);
    assert.equal((await ok(page, 'query_runtime_records', { options: { kind: 'roiHistory', limit: 50 } })).length, historyBefore);
  });

  it('exports a JPG card and an HTML report into the exports folder and the gallery', async () => {
    const { page } = app;
    await page.select('[data-roi-format-select]', 'jpg-square');
    await page.click('[data-roi-action="card"]');
    await waitText(page, '[data-roi-notice]', '诊断卡片已保存', 20_000);
    await page.click('[data-roi-action="report"]');
    await waitText(page, '[data-roi-notice]', '完整报告已导出', 20_000);

    const card = join(exportsDir, 'merx-roi-card-保温杯.jpg');
    const report = join(exportsDir, 'merx-roi-report-保温杯.html');
    assert.ok(existsSync(card), `card in ${readdirSync(exportsDir)}`);
    assert.deepEqual([...readFileSync(card).subarray(0, 3)], [0xff, 0xd8, 0xff]);
    const html = readFileSync(report, 'utf8');
    assert.ok(html.includes('保温杯 ROI 完整分析'));
    assert.ok(html.includes('&lt;img src=x onerror='), 'model text is escaped in the report');
    assert.ok(!html.includes('<img src=x'), 'no raw model HTML in the report');

    const assets = await records(page, 'asset', (asset) => asset.toolId === 'roi-calculator');
    const paths = assets.map((asset) => asset.filePath).sort();
    assert.deepEqual(paths, [card, report].sort());
    const image = assets.find((asset) => asset.filePath === card);
    assert.equal(image.source, 'export');
    assert.equal(image.format, 'JPG');
    assert.equal(image.width, 1080);
    const [record] = await records(page, 'roiHistory', (item) => item.cardExportName === card && item.pdfExportName === report);
    assert.ok(record, 'the active history record names both files');

    await page.click('[data-roi-action="copy"]');
    await waitText(page, '[data-roi-notice]', '摘要已复制');

    await page.click('.nav-item[data-page="gallery"]');
    await page.waitForFunction(() => document.body.textContent.includes('ROI 诊断卡片 · 保温杯'), { timeout: 15_000 });
  });

  it('re-exports a card from history and shows the record in full', async () => {
    const { page } = app;
    await openRoiInline(page);
    const [record] = await records(page, 'roiHistory');
    const item = `[data-roi-history-item="${record.id}"]`;
    await page.waitForSelector(item);
    // 199 / (199 − 80) as analysed.
    assert.equal(await text(page, `${item} [data-roi-history-break-even]`), '1.67');
    const buttons = await page.$$(`${item} .roi-actions button`);
    await buttons[2].click();
    await waitText(page, '[data-roi-notice]', '历史诊断卡片已重新导出', 20_000);
    // A new view starts on the default portrait PNG.
    const reexported = join(exportsDir, 'merx-roi-history-card-保温杯.png');
    assert.ok(existsSync(reexported));
    const [task] = await records(page, 'task', (item) => item.filePath === reexported);
    assert.equal(task.inputSummary, '历史重新导出 PNG 竖图 9:16：保温杯');
    await buttons[0].click();
    await page.waitForSelector('[data-roi-dialog="history-detail"]');
    assert.match(await text(page, '[data-roi-dialog="history-detail"]'), /AI 分析全文/);
  });

  it('opens in its own tool window', async () => {
    const opened = await invoke(app.page, 'open_tool_window', { toolId: 'roi-calculator', title: 'MERX · ROI / 利润计算器' });
    assert.ok(opened.ok, opened.error);
    const windowPage = await attachToolWindowPage(app.browser, 'roi-calculator');
    await windowPage.waitForSelector('[data-roi-tool]', { timeout: 30_000 });
    await windowPage.select('[data-roi-platform-select]', '京东');
    await windowPage.waitForSelector('[data-roi-tool][data-roi-platform="京东"]');
    await typeInto(windowPage, single('price'), '100');
    await typeInto(windowPage, single('cost'), '40');
    await waitText(windowPage, figure('netProfit'), '60');
    await saveScreenshot(windowPage, 'roi-tool-window');
  });
});
