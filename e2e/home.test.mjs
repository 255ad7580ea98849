// The home page in the real window: the marketing calendar with its lunar day names, a reminder that survives
// a restart, and a screenshot of the month view.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { after, describe, it } from 'node:test';
import { saveScreenshot, startApp } from './harness.mjs';
import { waitForLocalStorageOnDisk } from './pageActions.mjs';

async function homeReady(page) {
  await page.waitForSelector('[data-testid="month-grid"] .home-lunar', { timeout: 30_000 });
  await page.waitForFunction(() => !document.querySelector('[data-testid="calendar-count"]')?.textContent?.includes('正在加载'), { timeout: 30_000 });
}

async function showMonth(page, year, month) {
  await page.evaluate(
    (wantedYear) => {
      const input = document.querySelector('input[aria-label="跳转到年份"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, String(wantedYear));
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.form.requestSubmit();
    },
    year,
  );
  for (let guard = 0; guard < 12; guard += 1) {
    const shown = await page.$eval('[data-testid="month-grid"]', (grid) => ({ year: Number(grid.dataset.year), month: Number(grid.dataset.month) }));
    if (shown.year === year && shown.month === month) return;
    await page.click(`xpath/.//button[normalize-space()="${shown.month > month ? '上个月' : '下个月'}"]`);
  }
  throw new Error(`could not show ${year}-${month}`);
}

const cellText = (page, day, selector) =>
  page.$$eval(`[data-day="${day}"] ${selector}`, (elements) => elements.map((element) => element.textContent));

// The web view commits local storage to disk a few seconds after a change; stopping the application
// before that would lose the change, so the test waits until the text is in the store's files.
describe('home page', () => {
  let app;
  let home;
  after(async () => {
    await app?.stop();
    if (home) rmSync(home, { recursive: true, force: true });
  });

  it('shows the marketing calendar with computed lunar names and keeps a reminder across a restart', async () => {
    app = await startApp();
    home = app.home;
    const { page } = app;
    await homeReady(page);

    // The web view converts with the Chinese calendar.
    const calendar = await page.evaluate(() => new Intl.DateTimeFormat('zh-CN-u-ca-chinese').resolvedOptions().calendar);
    assert.equal(calendar, 'chinese');

    // Today is marked in today's month.
    const today = await page.$eval('.home-cell.today', (cell) => Number(cell.dataset.day));
    assert.equal(today, new Date().getDate());

    await showMonth(page, 2026, 2);
    assert.deepEqual(await cellText(page, 17, '.home-lunar'), ['正月初一']);
    assert.deepEqual(await cellText(page, 16, '.home-lunar'), ['腊月廿九']);
    assert.deepEqual(await cellText(page, 17, '.home-chip'), ['CN 春节']);
    assert.equal(await page.$$eval('.home-cell.blank', (cells) => cells.length), 6);

    await showMonth(page, 2026, 6);
    assert.deepEqual(await cellText(page, 21, '.home-chip'), ['US/UK 父亲节', 'Global 夏季']);
    assert.deepEqual(await cellText(page, 19, '.home-lunar'), ['五月初五']);

    // The lunar new year 2027 is 6 February (new moon at 23:56 Beijing time), one day before the
    // web view's own coarse Chinese calendar puts it.
    await showMonth(page, 2027, 2);
    assert.deepEqual(await cellText(page, 6, '.home-lunar'), ['正月初一']);
    assert.deepEqual(await cellText(page, 6, '.home-chip'), ['CN 春节']);
    assert.deepEqual(await cellText(page, 5, '.home-chip'), ['农历 除夕']);

    // Mid-Autumn moves with the lunar calendar: 2030-09-12.
    await showMonth(page, 2030, 9);
    assert.ok((await cellText(page, 12, '.home-chip')).includes('CN 中秋'));

    // A reminder with markup on 18 June 2026.
    await showMonth(page, 2026, 6);
    await page.click('[data-day="18"] .home-cell-date');
    await page.waitForSelector('.home-agenda');
    const title = '<b>主图</b> 618 前完成';
    await page.type('input[aria-label="提醒标题"]', title);
    await page.type('textarea[aria-label="提醒备注"]', '<script>window.bad=1</script>');
    await page.click('.home-reminder-form button[type="submit"]');
    await page.waitForFunction((expected) => document.querySelector('.home-agenda')?.textContent?.includes(expected), {}, title);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('merx-home-calendar-reminders')));
    assert.equal(stored.length, 1);
    assert.deepEqual({ title: stored[0].title, date: stored[0].date, status: stored[0].status }, { title, date: '2026-06-18', status: 'open' });
    assert.equal(await page.evaluate(() => document.querySelector('.home-agenda b')), null);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.home-agenda'));

    await waitForLocalStorageOnDisk(app, stored[0].id);
    await app.stop({ keepHome: true });

    app = await startApp({ home });
    await homeReady(app.page);
    await showMonth(app.page, 2026, 6);
    assert.deepEqual(await cellText(app.page, 18, '.home-chip.reminder'), [title]);
    assert.equal(await app.page.evaluate(() => window.bad), undefined);

    // Edit, mark done and delete in the day agenda.
    await app.page.click('[data-day="18"] .home-chip.reminder');
    await app.page.waitForSelector('.home-agenda');
    await app.page.click('.home-agenda button[title="编辑提醒"]');
    await app.page.$eval('input[aria-label="提醒标题"]', (input) => input.select());
    await app.page.type('input[aria-label="提醒标题"]', '改过的提醒');
    await app.page.click('.home-reminder-form button[type="submit"]');
    await app.page.click('.home-agenda button[title="标记完成"]');
    await app.page.waitForSelector('.home-agenda button[title="恢复提醒"]');
    const edited = await app.page.evaluate(() => JSON.parse(localStorage.getItem('merx-home-calendar-reminders')));
    assert.deepEqual(edited.map((item) => [item.title, item.status, item.date]), [['改过的提醒', 'done', '2026-06-18']]);
    await app.page.keyboard.press('Escape');
    assert.deepEqual(await cellText(app.page, 18, '.home-chip.reminder.done'), ['改过的提醒']);

    await saveScreenshot(app.page, 'home-month-view');
  });
});
