// The first minutes in the real window: a fresh start and the first visit to 系统设置 leave no error in the log,
// and a provider whose Base URL does not resolve, tested from the settings page, reads as a Chinese sentence
// with the next step while the log keeps the host's own words. Nothing reaches the network: a name under
// .invalid never resolves.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { invoke, saveScreenshot, startApp } from './harness.mjs';
import { ready } from './pageActions.mjs';

const CARD = '[data-provider-card="apimart"]';
const BOGUS_BASE_URL = 'http://merx-no-such-host.invalid/v1';
const DNS_SENTENCE = '无法解析服务地址：请检查 Base URL 是否拼写正确，以及网络或代理设置。';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function logRecords(page) {
  const answer = await invoke(page, 'query_runtime_records', { options: { kind: 'log', limit: 500 } });
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

/** The stored log records of an event, once the window has written them. */
async function storedLogs(page, event) {
  for (let attempt = 0; attempt < 75; attempt += 1) {
    const hits = (await logRecords(page)).filter((record) => record.event === event);
    if (hits.length > 0) return hits;
    await sleep(200);
  }
  return [];
}

async function openSettings(page, section) {
  await page.click('.nav-item[data-page="settings"]');
  await page.waitForSelector(`.settings-sections [data-section="${section}"]`, { timeout: 15_000 });
  await page.click(`.settings-sections [data-section="${section}"]`);
  await page.waitForSelector(`section.panel[data-section="${section}"]`, { timeout: 10_000 });
}

async function replaceText(page, selector, value) {
  await page.click(selector, { count: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, value);
}

describe('the first minutes', () => {
  let app;

  before(async () => {
    app = await startApp();
    await ready(app.page);
  });

  after(async () => {
    await app?.stop();
  });

  it('a fresh start and a first visit to 系统设置 log no error', async () => {
    const { page } = app;
    await page.click('.nav-item[data-page="settings"]');
    await page.waitForSelector('.settings-sections', { timeout: 15_000 });
    // Let the page lay out, observe its size and settle its background reads.
    await sleep(3_000);
    const records = await logRecords(page);
    const errors = records.filter((record) => record.level === 'error');
    assert.deepEqual(
      errors.map((record) => `${record.event}: ${record.message} ${record.detail ?? ''}`),
      [],
    );
    const slowStarts = records.filter(
      (record) =>
        record.level === 'warning' && /^(runtime\.bootstrap_slow|provider\.keys_refresh_slow)$/.test(record.event),
    );
    assert.deepEqual(
      slowStarts.map((record) => `${record.event} ${record.durationMs}ms`),
      [],
    );
  });

  it('a Base URL that does not resolve reads as a sentence with the next step; the log keeps the raw text', async () => {
    const { page } = app;
    await openSettings(page, 'model');
    await page.type(`${CARD} .secret-input input`, `sk-first-minutes-${process.pid}`);
    await page.click(`${CARD} [data-action="save-key"]`);
    await page.waitForFunction(
      (card) => document.querySelector(`${card} [data-key-badge]`)?.textContent === '已保存 Key',
      { timeout: 10_000 },
      CARD,
    );
    await replaceText(page, `${CARD} [data-field="baseURL"]`, BOGUS_BASE_URL);
    await page.waitForFunction(
      (url) => document.querySelector('.provider-active .provider-base-url')?.textContent === url,
      { timeout: 5_000 },
      BOGUS_BASE_URL,
    );

    await page.click(`${CARD} [data-action="test-api"]`);
    await page.waitForFunction(
      (card) => /无法|失败|成功/.test(document.querySelector(`${card} [data-provider-status]`)?.textContent ?? ''),
      { timeout: 60_000 },
      CARD,
    );
    await saveScreenshot(page, 'first-minutes-dns-failure');
    assert.equal(await page.$eval(`${CARD} [data-provider-status]`, (element) => element.textContent), DNS_SENTENCE);
    // One current message in the card.
    assert.equal(
      await page.$$eval(`${CARD} [data-provider-status], ${CARD} .provider-error`, (found) => found.length),
      1,
    );
    assert.equal(
      await page.$eval('.provider-active .status-badge', (element) => element.textContent),
      'Key 已保存 · 上次测试失败',
    );
    assert.equal(await page.$eval('.key-status', (element) => element.textContent), 'Key 已保存 · 上次测试失败');
    assert.equal(await page.$eval('.key-status', (element) => element.classList.contains('ready')), false);

    const [failure] = await storedLogs(page, 'provider.text_model_test.failed');
    assert.ok(failure, 'the failed test is logged');
    assert.equal(failure.level, 'error');
    assert.equal(failure.message, DNS_SENTENCE);
    assert.match(failure.detail, /^provider_dns_failed: .*merx-no-such-host\.invalid/);
    assert.equal(failure.metadata?.errorCode, 'provider_dns_failed');

    // Editing the Base URL retires the message about the old address.
    await replaceText(page, `${CARD} [data-field="baseURL"]`, 'http://merx-other-host.invalid/v1');
    await page.waitForFunction(
      (card) => !document.querySelector(`${card} [data-provider-status]`),
      { timeout: 5_000 },
      CARD,
    );
    assert.equal(await page.$eval('.provider-active .status-badge', (element) => element.textContent), 'Key 已保存');
  });
});
