// The main window's frame as a person sees it at the usual and at the minimum window size, light and
// dark: what stays put while the page scrolls, the page icons, the tasks page's toolbar and bars, notices
// for failed actions and the keyboard. Screenshots land in e2e/artifacts for a look by eye; the
// assertions cover what a picture cannot prove.
import assert from 'node:assert/strict';
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { artifactsDir, invoke, saveScreenshot, startApp } from './harness.mjs';

const TASK_COUNT = 160;
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function ready(page) {
  await page.waitForSelector('[data-runtime-ready="true"]', { timeout: 30_000 });
}

async function navigate(page, label) {
  await page.evaluate((text) => {
    const button = [...document.querySelectorAll('.nav-item')].find((item) => item.querySelector('.nav-label')?.textContent === text);
    button.click();
  }, label);
  await page.waitForFunction((text) => document.querySelector('.app-header h1')?.textContent === text, { timeout: 5_000 }, label);
}

function task(index, realFile) {
  const minute = String(index % 60).padStart(2, '0');
  const hour = String(Math.floor(index / 60)).padStart(2, '0');
  const failed = index % 4 === 0;
  const record = {
    id: `task_frame_${String(index).padStart(3, '0')}`,
    toolId: 'main-image',
    toolName: '电商套图生成',
    platformId: 'amazon',
    providerId: 'apimart',
    modelName: 'gpt-image-1',
    status: failed ? 'failed' : 'succeeded',
    progress: failed ? 40 : 100,
    createdAt: `2025-03-01T${hour}:${minute}:00.000Z`,
    updatedAt: `2025-03-01T${hour}:${minute}:00.000Z`,
    inputSummary: `夏季防晒衣 主图 第 ${index} 组`,
    productName: `轻薄防晒衣 ${index}`,
    aspectRatio: '1:1',
    resolution: '2k',
    outputAssetIds: [],
    durationMs: 61_000,
  };
  if (failed) record.errorSummary = 'provider_timeout: 任务超时';
  // the newest task has a file on disk, the next a file of an earlier session that is gone
  if (index === TASK_COUNT) record.filePath = realFile;
  if (index === TASK_COUNT - 1) record.filePath = 'browser-session:poster.png';
  return record;
}

/** The colour a variable resolves to, as the browser writes computed colours. */
function resolvedVariable(page, name) {
  return page.evaluate((variable) => {
    const probe = document.createElement('span');
    probe.style.color = `var(${variable})`;
    document.querySelector('.app-shell').appendChild(probe);
    const value = getComputedStyle(probe).color;
    probe.remove();
    return value;
  }, name);
}

async function setTheme(page, theme) {
  await page.evaluate((value) => window.merxHost.emit('runtime-preferences-updated', { theme: value }), theme);
}

async function waitForTheme(page, theme) {
  await page.waitForFunction((value) => document.documentElement.dataset.theme === value, { timeout: 5_000 }, theme);
  // let the colour transitions settle before a picture is taken
  await sleep(300);
}

async function showTasks(page) {
  await navigate(page, '任务记录');
  await page.waitForFunction(
    (count) => document.querySelector('[data-testid="tasks-counter"]')?.textContent === `120 已加载 / ${count} 匹配`,
    { timeout: 10_000 },
    TASK_COUNT,
  );
  await page.evaluate(() => {
    document.querySelector('.page-area').scrollTop = 0;
  });
}

const rect = (page, selector) =>
  page.$eval(selector, (element) => {
    const box = element.getBoundingClientRect();
    return { top: box.top, bottom: box.bottom, left: box.left, right: box.right, width: box.width, height: box.height };
  });

describe('main window frame', () => {
  let app;
  let fakeBin;
  let page;

  before(async () => {
    // A desktop without a file opener: the opener the host starts always fails.
    fakeBin = mkdtempSync(join(tmpdir(), 'merx-e2e-bin-'));
    writeFileSync(join(fakeBin, 'xdg-open'), '#!/bin/sh\nexit 3\n');
    chmodSync(join(fakeBin, 'xdg-open'), 0o755);
    app = await startApp({ env: { PATH: `${fakeBin}:${process.env.PATH}` } });
    page = app.page;
    await ready(page);

    const folder = join(app.home, 'exports');
    mkdirSync(folder, { recursive: true });
    const realFile = join(folder, 'poster.png');
    writeFileSync(realFile, 'png');
    for (let index = 1; index <= TASK_COUNT; index += 1) {
      const written = await invoke(page, 'upsert_runtime_record', { kind: 'task', payload: task(index, realFile) });
      assert.deepEqual(written, { ok: true, value: true });
    }
    // start over so the first pages are read from the database, as after a restart
    await page.reload();
    await ready(page);
    await page.setViewport({ width: 1400, height: 900 });
  });

  after(async () => {
    await app?.stop();
    if (fakeBin) rmSync(fakeBin, { recursive: true, force: true });
  });

  it('keeps the sidebar and header in place while only the page area scrolls through 160 tasks', async () => {
    await setTheme(page, 'light');
    await waitForTheme(page, 'light');
    await saveScreenshot(page, 'frame-home-1400-light');
    await showTasks(page);
    await saveScreenshot(page, 'frame-tasks-1400-light');

    const headerBefore = await rect(page, '.app-header');
    const scrolled = await page.evaluate(() => {
      const area = document.querySelector('.page-area');
      area.scrollTop = area.scrollHeight;
      return { areaTop: area.scrollTop, overflow: area.scrollHeight - area.clientHeight, windowTop: document.scrollingElement.scrollTop };
    });
    await sleep(100);
    assert.ok(scrolled.overflow > 2000, `30 task cards overflow the page area: ${JSON.stringify(scrolled)}`);
    assert.ok(scrolled.areaTop > 2000, JSON.stringify(scrolled));
    assert.equal(scrolled.windowTop, 0);
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0);

    const headerAfter = await rect(page, '.app-header');
    assert.deepEqual(headerAfter, headerBefore);
    assert.equal(headerAfter.top, 0);
    const sidebar = await rect(page, '.sidebar');
    assert.equal(sidebar.top, 0);
    assert.equal(sidebar.height, 900);
    const key = await rect(page, '.key-status');
    assert.ok(key.top > 0 && key.bottom < headerAfter.bottom, 'the key button is still in the header');
    // the page bar at the end of the list is reachable inside the window
    const pagination = await rect(page, '.pagination');
    assert.ok(pagination.bottom <= 900, JSON.stringify(pagination));
    await saveScreenshot(page, 'frame-tasks-1400-light-scrolled');

    // a new page starts at its top
    await navigate(page, '画廊');
    assert.equal(await page.$eval('.page-area', (area) => area.scrollTop), 0);
  });

  it('draws a distinct icon for every page and names it in a tooltip when the sidebar is collapsed', async () => {
    const icons = await page.$$eval('.nav-item', (items) =>
      items.map((item) => ({
        label: item.querySelector('.nav-label').textContent,
        paths: [...item.querySelectorAll('svg path')].map((path) => path.getAttribute('d')).join(' '),
        text: [...item.childNodes].filter((node) => !node.classList?.contains('nav-label')).map((node) => node.textContent).join(''),
      })),
    );
    assert.equal(icons.length, 6);
    assert.ok(icons.every((icon) => icon.paths.length > 0 && icon.text === ''), JSON.stringify(icons));
    assert.equal(new Set(icons.map((icon) => icon.paths)).size, 6, 'no two pages share an icon');

    // navigating from the sidebar collapsed it; the labels are hidden until an item is pointed at
    assert.equal(await page.$eval('.app-shell', (shell) => shell.classList.contains('sidebar-collapsed')), true);
    const hidden = await page.$eval('.nav-item[data-page="logs"] .nav-label', (label) => getComputedStyle(label).visibility);
    assert.equal(hidden, 'hidden');
    await page.hover('.nav-item[data-page="logs"]');
    await page.waitForFunction(
      () => {
        const label = document.querySelector('.nav-item[data-page="logs"] .nav-label');
        const style = getComputedStyle(label);
        return style.visibility === 'visible' && Number(style.opacity) === 1;
      },
      { timeout: 3_000 },
    );
    const tooltip = await rect(page, '.nav-item[data-page="logs"] .nav-label');
    const item = await rect(page, '.nav-item[data-page="logs"]');
    const sidebar = await rect(page, '.sidebar');
    assert.ok(tooltip.left > sidebar.right, 'the tooltip sits beside the sidebar, over the page');
    assert.ok(tooltip.top >= item.top - 4 && tooltip.bottom <= item.bottom + 4, 'level with its item');
    assert.equal(await page.$eval('.nav-item[data-page="logs"]', (button) => button.getAttribute('aria-label')), '系统日志');
    await saveScreenshot(page, 'frame-collapsed-tooltip-1400-light');
    await page.mouse.move(900, 600);

    // the icons at twice the pixel density, for a look at their edges
    await page.setViewport({ width: 1400, height: 900, deviceScaleFactor: 2 });
    try {
      await sleep(200);
      await page.screenshot({ path: join(artifactsDir, 'frame-sidebar-icons-2x.png'), clip: { x: 0, y: 0, width: 240, height: 400 } });
    } finally {
      await page.setViewport({ width: 1400, height: 900 });
    }
  });

  it('colours the bar of a failed task with the failure colour, in both themes', async () => {
    await showTasks(page);
    for (const theme of ['light', 'dark']) {
      await setTheme(page, theme);
      await waitForTheme(page, theme);
      const danger = await resolvedVariable(page, '--danger');
      const colours = await page.evaluate(() => ({
        failed: getComputedStyle(document.querySelector('[data-status="failed"] .progress-bar div')).backgroundColor,
        succeeded: getComputedStyle(document.querySelector('[data-status="succeeded"] .progress-bar div')).backgroundColor,
        badge: getComputedStyle(document.querySelector('[data-status="failed"] .status-badge')).color,
      }));
      assert.equal(colours.failed, danger, theme);
      assert.equal(colours.badge, danger, theme);
      assert.notEqual(colours.succeeded, colours.failed, theme);
    }
    await setTheme(page, 'light');
    await waitForTheme(page, 'light');
  });

  it('fits the tasks toolbar and the file buttons at the minimum window size', async () => {
    await page.setViewport({ width: 1024, height: 640 });
    try {
      for (const collapsed of [true, false]) {
        const isCollapsed = await page.$eval('.app-shell', (shell) => shell.classList.contains('sidebar-collapsed'));
        if (isCollapsed !== collapsed) await page.click('.collapse-button');
        await sleep(250);
        const layout = await page.evaluate(() => {
          const byText = (text) => [...document.querySelectorAll('.tasks-toolbar button')].find((button) => button.textContent === text).getBoundingClientRect();
          const input = document.querySelector('[data-page-search]');
          const style = getComputedStyle(input);
          const context = document.createElement('canvas').getContext('2d');
          context.font = `${style.fontSize} ${style.fontFamily}`;
          const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          return {
            exportTop: byText('导出匹配').top,
            scanTop: byText('检测缺失').top,
            statusTop: document.querySelector('.tasks-toolbar .segmented').getBoundingClientRect().top,
            placeholder: context.measureText(input.placeholder).width,
            room,
          };
        });
        assert.equal(layout.exportTop, layout.scanTop, `"导出匹配" stays beside "检测缺失" (collapsed ${collapsed})`);
        assert.equal(layout.exportTop, layout.statusTop, `the actions share the status filter's line (collapsed ${collapsed})`);
        assert.ok(layout.placeholder <= layout.room, `the placeholder fits: ${JSON.stringify(layout)}`);

        const words = await page.$eval('[data-task-id="task_frame_159"] .task-file-button', (button) => ({
          text: button.textContent,
          lines: [...button.querySelectorAll('span')].map((span) => span.getClientRects().length),
        }));
        assert.equal(words.text, '文件缺失或临时路径，重新定位');
        assert.deepEqual(words.lines, [1, 1], 'no half of the button text is broken inside a word');
      }
      await saveScreenshot(page, 'frame-tasks-1024-light');
      await page.click('.collapse-button');
      await sleep(250);
      await saveScreenshot(page, 'frame-tasks-1024-light-collapsed');

      await setTheme(page, 'dark');
      await waitForTheme(page, 'dark');
      await saveScreenshot(page, 'frame-tasks-1024-dark');
    } finally {
      await page.setViewport({ width: 1400, height: 900 });
    }
  });

  it('follows the theme preference, and the desktop colour scheme for "system"', async () => {
    const surfaces = () =>
      page.evaluate(() => ({
        body: getComputedStyle(document.body).backgroundColor,
        header: getComputedStyle(document.querySelector('.app-header')).backgroundColor,
        panel: getComputedStyle(document.querySelector('.panel')).backgroundColor,
        text: getComputedStyle(document.querySelector('.app-shell')).color,
      }));
    await setTheme(page, 'dark');
    await waitForTheme(page, 'dark');
    const dark = await surfaces();
    assert.equal(dark.body, await resolvedVariable(page, '--page-bg'));
    assert.equal(dark.header, await resolvedVariable(page, '--surface'));
    assert.equal(dark.panel, await resolvedVariable(page, '--surface'));
    assert.equal(dark.body, 'rgb(15, 17, 21)');
    await saveScreenshot(page, 'frame-tasks-1400-dark');
    await navigate(page, '首页');
    await saveScreenshot(page, 'frame-home-1400-dark');
    await navigate(page, '任务记录');

    await setTheme(page, 'light');
    await waitForTheme(page, 'light');
    const light = await surfaces();
    assert.equal(light.body, 'rgb(244, 246, 250)');
    assert.notEqual(light.header, dark.header);
    assert.notEqual(light.text, dark.text);

    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    try {
      await setTheme(page, 'system');
      await waitForTheme(page, 'dark');
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
      await waitForTheme(page, 'light');
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      await waitForTheme(page, 'dark');
      // an explicit choice wins over the desktop
      await setTheme(page, 'light');
      await waitForTheme(page, 'light');
    } finally {
      await page.emulateMediaFeatures([]);
    }
  });

  it('tells the user in the window when a file location cannot be opened', async () => {
    await showTasks(page);
    const button = await page.$('[data-task-id="task_frame_160"] .task-file-button');
    assert.equal(await button.evaluate((element) => element.textContent), '打开文件位置');
    await button.click();
    await page.waitForFunction(() => [...document.querySelectorAll('.notice')].some((notice) => notice.textContent.includes('无法打开任务文件位置')), {
      timeout: 10_000,
    });
    const notice = await page.$eval('.notice', (element) => ({ tone: element.dataset.tone, role: element.getAttribute('role') }));
    assert.deepEqual(notice, { tone: 'warn', role: 'status' });
    // the task is now marked as missing and offers relocation instead
    await page.waitForFunction(() => document.querySelector('[data-task-id="task_frame_160"] .file-label')?.textContent === '文件缺失');
    const stored = await invoke(page, 'count_runtime_records', { options: { kind: 'log', query: 'task.file_reveal_failed' } });
    assert.ok(stored.ok && stored.value >= 1, JSON.stringify(stored));
    await saveScreenshot(page, 'frame-notice-1400-light');

    // the notice closes by keyboard too
    await page.focus('.notice-close');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelectorAll('.notice').length === 0, { timeout: 3_000 });
  });

  it('reaches the search field with Ctrl+F and shows a focus ring on keyboard focus', async () => {
    await showTasks(page);
    await page.click('.app-header h1');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyF');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('data-page-search')), true);
    await page.keyboard.type('第 12 组');
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('[data-page-search]', (input) => input.value), '');

    // Tab moves on through the toolbar; the focused control shows a ring
    await page.keyboard.press('Tab');
    const ring = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return { tag: document.activeElement.tagName, outline: style.outlineStyle, width: style.outlineWidth };
    });
    assert.equal(ring.tag, 'SELECT');
    await page.keyboard.press('Tab');
    const statusRing = await page.evaluate(() => {
      const style = getComputedStyle(document.activeElement);
      return { text: document.activeElement.textContent, outline: style.outlineStyle, width: style.outlineWidth };
    });
    assert.deepEqual(statusRing, { text: '全部', outline: 'solid', width: '2px' });
    await saveScreenshot(page, 'frame-focus-ring-1400-light');

    // the sidebar's items are reachable by keyboard too, with a ring and, collapsed, their tooltip
    await page.focus('.collapse-button');
    await page.keyboard.press('Tab');
    const nav = await page.evaluate(() => ({
      page: document.activeElement.dataset.page,
      outline: getComputedStyle(document.activeElement).outlineStyle,
    }));
    assert.deepEqual(nav, { page: 'home', outline: 'solid' });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.app-header h1')?.textContent === '首页', { timeout: 5_000 });
    // a page without a search field ignores the shortcut
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyF');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => document.activeElement?.hasAttribute('data-page-search') ?? false), false);
  });
});
