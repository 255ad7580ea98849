// The "模型与 API" and "Agent 中心" sections in the real window, against the loopback fake provider: a key
// saved into the credential store, the model list read and the text model tested through the host relay,
// provider errors shown as text, and an agent created, optimised with AI and bound to a tool.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startFakeProvider } from './fakeProvider.mjs';
import { invoke, saveScreenshot, startApp } from './harness.mjs';

const KEY = `sk-fake-main-${process.pid}-${Date.now()}`;
const CARD = '[data-provider-card="apimart"]';

async function ready(page) {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
}

async function openSettings(page, section) {
  await page.click('.nav-item[data-page="settings"]');
  await page.waitForSelector(`.settings-sections [data-section="${section}"]`);
  await page.click(`.settings-sections [data-section="${section}"]`);
  await page.waitForSelector(`section.panel[data-section="${section}"]`, { timeout: 10_000 });
}

async function replaceText(page, selector, value) {
  await page.click(selector, { count: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, value);
}

async function statusText(page, pattern) {
  await page.waitForFunction(
    (card, source) => new RegExp(source).test(document.querySelector(`${card} [data-provider-status]`)?.textContent ?? ''),
    { timeout: 15_000 },
    CARD,
    pattern.source,
  );
  return page.$eval(`${CARD} [data-provider-status]`, (element) => element.textContent);
}

/** The stored log records mentioning the event, once the window has written them. */
async function storedLogs(page, event) {
  for (let attempt = 0; attempt < 50; attempt += 1) {
    const answer = await invoke(page, 'query_runtime_records', { options: { kind: 'log', limit: 500 } });
    const hits = answer.ok ? answer.value.filter((record) => JSON.stringify(record).includes(event)) : [];
    if (hits.length > 0) return hits;
    await new Promise((done) => setTimeout(done, 200));
  }
  return [];
}

describe('provider settings and agent center', () => {
  let app;
  let fake;
  const models = ['gpt-5.4-mini', 'gpt-image-2', 'text-embedding-3-large', 'deepseek-chat', 'sora-2', 'gpt-5.4-mini'];

  before(async () => {
    fake = await startFakeProvider();
    fake.addProvider(KEY, {
      models,
      unavailableModels: [],
      chat: (body) => {
        const system = body.messages?.[0]?.content ?? '';
        if (system.includes('Agent 架构师')) {
          return JSON.stringify({
            name: '乐天主图 Agent',
            description: '乐天主图点击率优化',
            kind: 'prompt',
            systemPrompt: '<img src=x onerror="window.__pwned=1">只写一句',
          });
        }
        return 'OK <b>bold</b>';
      },
    });
    app = await startApp();
    await ready(app.page);
  });

  after(async () => {
    await app?.stop();
    await fake?.close();
  });

  it('refuses a base URL that is not http(s) and keeps the last valid one', async () => {
    const { page } = app;
    await openSettings(page, 'model');
    await replaceText(page, `${CARD} [data-field="baseURL"]`, 'ftp://example.com/v1');
    await page.waitForSelector(`${CARD} .provider-error`);
    await replaceText(page, `${CARD} [data-field="baseURL"]`, fake.baseURL);
    await page.waitForFunction((card) => !document.querySelector(`${card} .provider-error`), {}, CARD);
    await page.waitForFunction((url) => document.querySelector('.provider-active .provider-base-url')?.textContent === url, { timeout: 5_000 }, fake.baseURL);
  });

  it('blocks reading models without a key and sends nothing', async () => {
    const { page } = app;
    const before = fake.requests.length;
    await page.click(`${CARD} [data-action="read-models"]`);
    assert.equal(await statusText(page, /请先保存 API Key/), '请先保存 API Key，再读取模型列表。');
    assert.equal(fake.requests.length, before);
  });

  it('refuses an empty key, then saves a pasted key with blanks as typed and clears the field', async () => {
    const { page } = app;
    await page.click(`${CARD} [data-action="save-key"]`);
    assert.equal(await statusText(page, /请先输入/), '请先输入 API Key，再点击保存。');
    const field = `${CARD} .secret-input input`;
    assert.equal(await page.$eval(field, (input) => input.type), 'password');
    assert.equal(await page.$eval(field, (input) => input.value), '');
    await page.type(field, `  ${KEY}  `);
    await page.click(`${CARD} .secret-toggle`);
    assert.equal(await page.$eval(field, (input) => input.type), 'text');
    await page.click(`${CARD} [data-action="save-key"]`);
    assert.equal(await statusText(page, /已保存/), 'API Key 已保存到本机安全存储。');
    assert.equal(await page.$eval(field, (input) => input.value), '');
    await page.waitForFunction(() => document.querySelector('.key-status')?.textContent === 'Key 已保存', { timeout: 5_000 });
    assert.equal(await page.$eval(`${CARD} [data-key-badge]`, (element) => element.textContent), '已保存 Key');
    const pageText = await page.evaluate(() => document.body.innerText + JSON.stringify(localStorage));
    assert.ok(!pageText.includes(KEY), 'the key must not stay in the page');
  });

  it('reads the model list through the relay with the saved key', async () => {
    const { page } = app;
    await page.click(`${CARD} [data-action="read-models"]`);
    const text = await statusText(page, /已读取|失败|HTTP/);
    const request = fake.requests.at(-1);
    assert.equal(request.path, '/models');
    // Stored as pasted: the blanks before the key reach the provider too (HTTP drops the trailing ones).
    assert.equal(request.authorization, `Bearer   ${KEY}`);
    assert.match(text, /^已读取 5 个模型，当前默认模型已保留，并启用 \d+ 个常用模型。$/);
    const listed = await page.$$eval(`${CARD} [data-model]`, (rows) => rows.map((row) => row.getAttribute('data-model')));
    // The answered ids, plus the video slot's model, which stays enabled and joins the pool.
    assert.deepEqual(listed.sort(), ['deepseek-chat', 'doubao-seedance-2.0', 'gpt-5.4-mini', 'gpt-image-2', 'sora-2', 'text-embedding-3-large']);
    const embedding = await page.$eval(`${CARD} [data-model="text-embedding-3-large"] input[type="checkbox"]`, (box) => box.checked);
    assert.equal(embedding, false);
    const loaded = await storedLogs(page, 'provider.models.loaded');
    assert.ok(loaded.length >= 1);
    assert.ok(!JSON.stringify(loaded).includes(KEY));
  });

  it('tests the text model and shows the answer as text', async () => {
    const { page } = app;
    await page.click(`${CARD} [data-action="test-api"]`);
    const text = await statusText(page, /成功|失败/);
    assert.match(text, /^文字模型连接成功：gpt-5\.4-mini · \d+ms · OK <b>bold<\/b>$/);
    assert.equal(await page.$(`${CARD} [data-provider-status] b`), null);
    const chat = fake.requests.filter((item) => item.path === '/chat/completions').at(-1);
    assert.equal(chat.json.max_tokens, 24);
    assert.equal(chat.json.messages[0].content, 'Return only OK.');
    await saveScreenshot(page, 'providers-settings-tested');
  });

  it('shows a 401 as the provider error and does not try another model', async () => {
    const { page } = app;
    fake.fail({ path: '/chat/completions' }, { status: 401, message: 'Invalid <script>key</script>', times: 1 });
    const before = fake.requests.length;
    await page.click(`${CARD} [data-action="test-api"]`);
    const text = await statusText(page, /失败/);
    assert.match(text, /^文字模型测试失败：gpt-5\.4-mini：HTTP 401，Invalid <script>key<\/script>/);
    assert.equal(fake.requests.length - before, 1);
    assert.equal(await page.$(`${CARD} [data-provider-status] script`), null);
  });

  it('creates an agent, optimises it through the current provider, binds it and keeps it after saving', async () => {
    const { page } = app;
    await openSettings(page, 'agents');
    const presets = await page.$$eval('[data-agent]', (cards) => cards.map((card) => card.getAttribute('data-agent')));
    assert.deepEqual(presets, ['roi-diagnosis-agent', 'image-prompt-agent', 'marketing-image-agent', 'competitor-template-agent', 'video-planning-agent']);
    await page.click('[data-action="new-agent"]');
    await page.waitForSelector('.agent-editor');
    await page.select('.agent-editor [data-field="agent-kind"]', 'prompt');
    await page.click('.agent-editor [data-bind-tool="main-image"] input');
    await page.type('.agent-editor .agent-keyword', '乐天主图优化');
    await page.click('.agent-editor [data-action="optimize-agent"]');
    await page
      .waitForFunction(() => /AI 优化完成/.test(document.querySelector('[data-agent-note]')?.textContent ?? ''), { timeout: 15_000 })
      .catch(async (error) => {
        await saveScreenshot(page, 'providers-agent-optimize-failed');
        const note = await page.$eval('.agent-editor', (element) => element.innerText).catch(() => '');
        throw new Error(`${error.message}\n${note}`);
      });
    const request = fake.requests.filter((item) => item.path === '/chat/completions').at(-1);
    assert.match(request.json.messages[0].content, /^你是 MERX 电商工具箱的 Agent 架构师/);
    const sent = JSON.parse(request.json.messages[1].content);
    assert.equal(sent.keyword, '乐天主图优化');
    assert.deepEqual(sent.selectedTools.map((tool) => tool.id), ['main-image']);
    assert.ok(sent.requirements.length >= 11);
    assert.equal(await page.$eval('.agent-editor [data-field="agent-name"]', (input) => input.value), '乐天主图 Agent');
    const prompt = await page.$eval('.agent-editor [data-field="agent-prompt"]', (area) => area.value);
    assert.match(prompt, /^# Agent Role\n- 你是 乐天主图 Agent。/);
    await page.click('.agent-editor [data-action="save-agent"]');
    await page.waitForFunction(() => !document.querySelector('.agent-editor'));
    const chips = await page.$$eval('[data-tool="main-image"] [data-binding]', (items) => items.map((item) => item.textContent));
    assert.deepEqual(chips, ['商品图提示词 Agent · 默认', '乐天主图 Agent']);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await saveScreenshot(page, 'providers-agent-center');
  });

  it('picking the backup as main provider swaps the two and the health strip follows', async () => {
    const { page } = app;
    await openSettings(page, 'model');
    await page.select('[data-field="active-provider"]', 'apimart-mirror');
    await page.waitForFunction(() => document.querySelector('[data-active-provider]')?.getAttribute('data-active-provider') === 'apimart-mirror', { timeout: 5_000 });
    const strip = await page.$eval('[data-health-strip]', (element) => element.innerText);
    assert.match(strip, /默认 Provider\s+APIMart 镜像 · 等待保存 Key/);
    await page.click('.provider-others-toggle');
    await page.waitForSelector('[data-provider-card="apimart"]');
    const badges = await page.$eval('[data-provider-card="apimart"] .provider-badges', (element) => element.textContent);
    assert.match(badges, /^备用/);
    let stored = '';
    for (let attempt = 0; attempt < 50 && !stored.includes('"defaultProviderId":"apimart-mirror"'); attempt += 1) {
      await new Promise((done) => setTimeout(done, 200));
      stored = JSON.stringify((await invoke(page, 'load_state', {})).value ?? '');
    }
    assert.match(stored, /"defaultProviderId":"apimart-mirror","fallbackProviderId":"apimart"/);
    assert.ok(stored.includes(fake.baseURL), 'the edited base URL is stored');
    assert.ok(!stored.includes(KEY), 'the key must not reach the stored state');
  });
});
