// Page actions shared by the tool scenarios: commands that must succeed, waiting for the shell, clicking a
// button by its text and setting a React-controlled field as typing or choosing would.
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { invoke } from './harness.mjs';

/** Runs a host command that must succeed and answers its value. */
export async function ok(page, command, args) {
  const answer = await invoke(page, command, args);
  assert.equal(answer.ok, true, `${command}: ${answer.error}`);
  return answer.value;
}

export async function ready(page) {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
}

/** Clicks the enabled button labelled `label` inside `scope`, once there is one. */
export async function clickButton(page, scope, label) {
  await page.waitForFunction(
    (selector, text) => [...document.querySelectorAll(`${selector} button`)].some((button) => button.textContent?.trim() === text && !button.disabled),
    { timeout: 15_000 },
    scope,
    label,
  );
  await page.evaluate((selector, text) => [...document.querySelectorAll(`${selector} button`)].find((button) => button.textContent?.trim() === text && !button.disabled).click(), scope, label);
}

/**
 * Saves the keys "sk-main" and "sk-backup" for the APIMart gateway and its mirror, points both at the fake provider
 * and makes them the default and the backup route.
 */
export async function routeGatewaysToFake(page, fake) {
  await ok(page, 'save_provider_key', { keyRef: 'provider:apimart', apiKey: 'sk-main' });
  await ok(page, 'save_provider_key', { keyRef: 'provider:apimart-mirror', apiKey: 'sk-backup' });
  await page.waitForFunction(async () => {
    const state = await window.merxHost.invoke('load_state', {});
    return Array.isArray(state.providers) && state.providers.some((provider) => provider.id === 'apimart');
  }, { timeout: 15_000 });
  // The running window saves its own shell state shortly after a change (key presence arriving, for one), and
  // a save of its may land after ours: write until ours is still there once the window has been quiet a moment.
  for (let attempt = 0; attempt < 5; attempt += 1) {
    const state = await ok(page, 'load_state', {});
    state.providers = state.providers.map((provider) => (['apimart', 'apimart-mirror'].includes(provider.id) ? { ...provider, baseURL: fake.baseURL } : provider));
    state.keyPresence = { ...state.keyPresence, apimart: true, 'apimart-mirror': true };
    state.preferences = { ...state.preferences, defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' };
    await ok(page, 'save_state', { state });
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const kept = await ok(page, 'load_state', {});
    if (kept.providers.some((provider) => provider.id === 'apimart' && provider.baseURL === fake.baseURL)) return;
  }
  throw new Error('the window kept overwriting the fake provider routes');
}

/**
 * Opens a tool inside the main window from the tools page, unless its view (`toolSelector`) is already there.
 * The button is clicked through the page, not at screen coordinates, which may still move while the page's
 * styles settle.
 */
export async function openToolInline(page, toolId, toolSelector) {
  if (await page.$(toolSelector)) return;
  await page.evaluate(() => document.querySelector('.nav-item[data-page="tools"]').click());
  await page.waitForSelector(`[data-tool-inline="${toolId}"]`, { timeout: 15_000 });
  await page.evaluate((id) => document.querySelector(`[data-tool-inline="${id}"]`).click(), toolId);
  await page.waitForSelector(toolSelector, { timeout: 30_000 });
}

/** Sets a React-controlled field the way typing or choosing would. */
export async function setField(page, selector, value) {
  await page.evaluate(
    (target, text) => {
      const element = document.querySelector(target);
      const prototype = element instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : element instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
      Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, text);
      element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
    },
    selector,
    value,
  );
}

/** The text of the first element the selector finds. */
export async function text(page, selector) {
  return page.$eval(selector, (element) => element.textContent);
}

/** Replaces a field's text by typing, as a user would. */
export async function typeInto(page, selector, value) {
  await page.click(selector, { count: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, value);
}

/** Waits for an element's text to be `expected` (a string) or to match it (a RegExp); the failure says what it shows. */
export async function waitText(page, selector, expected, timeout = 10_000) {
  const matches = (sel, want, pattern) => {
    const found = document.querySelector(sel)?.textContent ?? null;
    return pattern ? found !== null && new RegExp(want).test(found) : found === want;
  };
  const pattern = expected instanceof RegExp;
  const want = pattern ? expected.source : expected;
  await page.waitForFunction(matches, { timeout }, selector, want, pattern).catch(async (error) => {
    const shown = await text(page, selector).catch(() => null);
    throw new Error(`${selector}: wanted ${String(expected)}, page shows ${JSON.stringify(shown)} (${error.message})`);
  });
}

/** The web view's local storage reaches the disk lazily; a restart right after a write would not find it. */
export async function waitForLocalStorageOnDisk(app, needle) {
  const dir = join(app.appDataDir, 'webview', 'Local Storage', 'leveldb');
  const needles = [Buffer.from(needle, 'utf16le'), Buffer.from(needle, 'latin1')];
  for (let attempt = 0; attempt < 240; attempt += 1) {
    const files = existsSync(dir) ? readdirSync(dir) : [];
    if (files.some((file) => needles.some((bytes) => readFileSync(join(dir, file)).includes(bytes)))) return;
    await new Promise((done) => setTimeout(done, 250));
  }
  throw new Error(`local storage did not reach the disk: ${needle}`);
}
