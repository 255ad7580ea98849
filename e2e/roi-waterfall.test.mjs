// The ROI calculator's what-if panel in the real window: the fee waterfall with one bar per fee line and its
// hover note, the price slider moving the net profit bar and figure together without touching the form,
// "应用到表单" writing the price into the form, and screenshots at the largest and the smallest window size in
// both themes (saved with the other end-to-end screenshots for a look by eye).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { saveScreenshot, startApp } from './harness.mjs';
import { clickButton, openToolInline, ready, setField, text, waitText } from './pageActions.mjs';

const single = (key) => `[data-roi-panel="single"] [data-roi-field="${key}"] input`;
const formFigure = '[data-roi-panel="single"] [data-roi-figure="netProfit"]';
const whatIfFigure = (name) => `[data-roi-whatif-figure="${name}"]`;
const priceSlider = '[data-roi-whatif-slider="price"] input';
const bar = (id) => `[data-roi-waterfall] [data-roi-waterfall-bar="${id}"]`;

// Amazon: 100 − 40 (cost) − 15 (15 % referral) − 5 (5 % refund reserve) − 10 (ads) = 30 per unit.
const INPUTS = { price: '100', cost: '40', referralFeeRate: '15', refundRate: '5', adSpend: '10' };
// The Amazon fee breakdown, line by line, as the fee model labels it.
const AMAZON_LINES = [
  '商品成本',
  'Amazon Referral fee',
  '销售计划费分摊',
  '物流履约',
  '退款预留',
  'Amazon Ads',
  '广告充值返点抵扣',
  '实际广告成本',
  '其他费用',
];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The drawn extent of a bar and the amount it stands for. */
function readBar(page, id) {
  return page.$eval(bar(id), (group) => {
    const box = group.querySelector('rect').getBoundingClientRect();
    return { amount: Number(group.getAttribute('data-amount')), left: box.left, width: box.width };
  });
}

async function setTheme(page, theme) {
  await page.evaluate((value) => window.merxHost.emit('runtime-preferences-updated', { theme: value }), theme);
  await page.waitForFunction((value) => document.documentElement.dataset.theme === value, { timeout: 5_000 }, theme);
  await sleep(300);
}

describe('ROI fee waterfall and what-if sliders', () => {
  let app;

  before(async () => {
    app = await startApp();
    await ready(app.page);
  });

  after(async () => {
    await app?.stop();
  });

  it('loads the charting code only when the waterfall is first shown', async () => {
    const { page } = app;
    // Every script the page compiles, the lazily imported modules included.
    const scripts = [];
    const cdp = await page.createCDPSession();
    cdp.on('Debugger.scriptParsed', (event) => scripts.push(event.url));
    await cdp.send('Debugger.enable');
    const chartScripts = () => scripts.filter((url) => /\/roiCharts-[^/]*\.js$/u.test(url));
    try {
      // The idle warm-up compiles the calculator's own code; the charts wait for their first display.
      await sleep(4_000);
      assert.ok(
        scripts.some((url) => /\/RoiTool-[^/]*\.js$/u.test(url)),
        `the calculator was warmed up: ${scripts.join(', ')}`,
      );
      assert.deepEqual(chartScripts(), []);
      await openToolInline(page, 'roi-calculator', '[data-roi-tool]');
      await page.select('[data-roi-platform-select]', 'amazon');
      await page.waitForSelector('[data-roi-tool][data-roi-platform="amazon"]');
      await waitText(page, '[data-roi-whatif-empty]', '先填写商品售价：费用瀑布图从售价开始，逐项扣减到净利润。');
      assert.deepEqual(chartScripts(), [], 'no chart is drawn without a price');
      for (const [key, value] of Object.entries(INPUTS)) await setField(page, single(key), value);
      await page.waitForSelector(bar('netProfit'), { timeout: 15_000 });
      assert.equal(chartScripts().length, 1);
    } finally {
      await cdp.detach();
    }
  });

  it('draws one bar per fee line, from the price down to the net profit', async () => {
    const { page } = app;
    await waitText(page, formFigure, '30');
    const bars = await page.$$eval('[data-roi-waterfall] [data-roi-waterfall-bar]', (groups) =>
      groups.map((group) => group.getAttribute('data-roi-waterfall-bar')),
    );
    const labels = await page.$$eval('[data-roi-waterfall] .roi-chart-tick', (ticks) =>
      ticks.map((tick) => tick.getAttribute('data-label')),
    );
    assert.equal(bars.length, AMAZON_LINES.length + 2);
    assert.deepEqual(labels, ['售价', ...AMAZON_LINES, '净利润']);
    assert.equal((await readBar(page, 'revenue')).amount, 100);
    assert.equal((await readBar(page, 'netProfit')).amount, 30);
    assert.equal(await text(page, whatIfFigure('netProfit')), '30');
    assert.equal(await text(page, whatIfFigure('profitMargin')), '30.0%');
    assert.equal(await text(page, whatIfFigure('roi')), '3.0');

    // Hovering a fee line shows its note and where the fee was read, and when.
    await page.hover(`${bar('referralFee')} rect`);
    await page.waitForSelector('[data-roi-waterfall-tip="referralFee"]', { timeout: 5_000 });
    const tip = await text(page, '[data-roi-waterfall-tip="referralFee"]');
    assert.match(tip, /Amazon Referral fee/u);
    assert.match(tip, /按 15\.00% 与最低费用 0\.00 取高/u);
    assert.match(tip, /https:\/\/sell\.amazon\.com\/pricing/u);
    assert.match(tip, /2026-05-21/u);
    await page.mouse.move(5, 5);
  });

  it('moves the net profit bar and figure together with the price slider, leaving the form alone', async () => {
    const { page } = app;
    const revenueBefore = await readBar(page, 'revenue');
    const netBefore = await readBar(page, 'netProfit');
    await setField(page, priceSlider, '10');
    // 110 − 40 − 16.5 − 5.5 − 10 = 38
    await waitText(page, whatIfFigure('netProfit'), '38');
    await page.waitForFunction(
      (sel) => document.querySelector(sel)?.getAttribute('data-amount') === '38',
      {},
      bar('netProfit'),
    );
    const revenueAfter = await readBar(page, 'revenue');
    const netAfter = await readBar(page, 'netProfit');
    assert.equal(revenueAfter.amount, 110);
    // Both bars are drawn to one scale: the net bar's length to the price bar's is the net profit to the price.
    for (const [revenue, net] of [
      [revenueBefore, netBefore],
      [revenueAfter, netAfter],
    ]) {
      assert.ok(
        Math.abs(net.width - (revenue.width * net.amount) / revenue.amount) < 1.5,
        JSON.stringify({ revenue, net }),
      );
    }
    assert.ok(
      netAfter.width / revenueAfter.width > netBefore.width / revenueBefore.width,
      'the net bar grew against the price',
    );
    assert.equal(await text(page, whatIfFigure('profitMargin')), '34.5%');
    assert.equal(await text(page, '[data-roi-whatif-value="price"]'), '110$+10%');
    // The form and its own figures are untouched.
    assert.equal(await page.$eval(single('price'), (input) => input.value), '100');
    assert.equal(await text(page, formFigure), '30');

    await clickButton(page, '[data-roi-whatif]', '应用到表单');
    await waitText(page, formFigure, '38');
    assert.equal(await page.$eval(single('price'), (input) => input.value), '110');
    assert.equal(
      await page.$eval(priceSlider, (input) => input.value),
      '0',
      'the sliders re-centre on the new form values',
    );
    assert.equal(await text(page, whatIfFigure('netProfit')), '38');
  });

  it('ranks the inputs by their ±10 % effect on the net profit', async () => {
    const { page } = app;
    await page.waitForSelector('[data-roi-tornado] [data-roi-tornado-bar]');
    const order = await page.$$eval('[data-roi-tornado] .roi-chart-tick', (ticks) =>
      ticks.map((tick) => tick.getAttribute('data-label')),
    );
    // At 110: price ±11 moves the net by 11 × 80 % = 8.8, cost 4, referral 1.65, ads 1, refund 0.55.
    assert.deepEqual(order, ['售价', '商品成本', '销售佣金', '广告花费', '退款率']);
  });

  it('stays readable in both themes at the largest and the smallest window', async () => {
    const { page } = app;
    await setField(page, priceSlider, '-40');
    // 66 − 40 − 9.9 − 3.3 − 10 = 2.8: a thin profit; the cost slider then tips it into a loss.
    await waitText(page, whatIfFigure('netProfit'), '2.8');
    await setField(page, '[data-roi-whatif-slider="cost"] input', '20');
    // cost 48: 66 − 48 − 9.9 − 3.3 − 10 = −5.2
    await waitText(page, whatIfFigure('netProfit'), '-5.2');
    assert.equal(await page.$eval(bar('netProfit'), (group) => group.getAttribute('class')), 'roi-wf-bar roi-wf-loss');
    const zero = await page.$eval(bar('netProfit'), (group) => {
      const axis = document.querySelector('[data-roi-waterfall] .recharts-reference-line line').getBoundingClientRect();
      return { right: group.querySelector('rect').getBoundingClientRect().right, zero: axis.left };
    });
    assert.ok(Math.abs(zero.right - zero.zero) < 1.5, `a loss is drawn left of zero: ${JSON.stringify(zero)}`);
    try {
      for (const [width, height] of [
        [1400, 900],
        [1024, 640],
      ]) {
        await page.setViewport({ width, height });
        for (const theme of ['light', 'dark']) {
          await setTheme(page, theme);
          await page.$eval('[data-roi-whatif]', (panel) => panel.scrollIntoView({ block: 'start' }));
          await sleep(250);
          await saveScreenshot(page, `roi-waterfall-${width}-${theme}`);
        }
      }
      await page.hover(`${bar('referralFee')} rect`);
      await page.waitForSelector('[data-roi-waterfall-tip="referralFee"]', { timeout: 5_000 });
      await saveScreenshot(page, 'roi-waterfall-1024-dark-tooltip');
      await page.mouse.move(5, 5);
      await page.$eval('[data-roi-tornado]', (chart) => chart.scrollIntoView({ block: 'center' }));
      await sleep(250);
      await saveScreenshot(page, 'roi-tornado-1024-dark');
    } finally {
      await setTheme(page, 'light');
      await page.setViewport({ width: 1400, height: 900 });
    }
    // Fills follow the theme variables, not fixed colours (checked in the light theme).
    const fills = await page.$eval(bar('netProfit'), (group) => {
      const probe = document.createElement('span');
      probe.style.color = 'var(--danger)';
      group.closest('[data-roi-whatif]').appendChild(probe);
      const danger = getComputedStyle(probe).color;
      probe.remove();
      return { bar: getComputedStyle(group.querySelector('rect')).fill, danger };
    });
    assert.equal(fills.bar, fills.danger);
  });

  it('draws a two-part fee label on two lines and notes an input at zero instead of ranking it', async () => {
    const { page } = app;
    await page.select('[data-roi-platform-select]', 'lazada');
    await page.waitForSelector('[data-roi-tool][data-roi-platform="lazada"]');
    for (const [key, value] of Object.entries({ price: '88', cost: '30', commissionFeeRate: '8', refundRate: '4' }))
      await setField(page, single(key), value);
    // 88 − 30 − 7.04 − 3.52 = 47.44, nothing spent on ads
    await waitText(page, whatIfFigure('netProfit'), '47.44');
    const label = await page.$eval('[data-roi-waterfall] .roi-chart-tick[data-label^="佣金/MSF"]', (tick) => ({
      label: tick.getAttribute('data-label'),
      lines: [...tick.querySelectorAll('tspan')].map((line) => line.textContent),
    }));
    assert.deepEqual(label, {
      label: '佣金/MSF / Commission marketplace service fee',
      lines: ['佣金/MSF /', 'Commission marketplace service fee'],
    });
    await waitText(page, '[data-roi-tornado-zero="adSpend"]', '当前值为 0，±10% 仍为 0，不参与排序');
    const ranked = await page.$$eval('[data-roi-tornado] [data-roi-tornado-bar$=":up"]', (bars) =>
      bars.map((item) => item.getAttribute('data-roi-tornado-bar')),
    );
    assert.deepEqual(ranked, ['price:up', 'cost:up', 'commissionFeeRate:up', 'refundRate:up']);
    await page.setViewport({ width: 1024, height: 640 });
    try {
      await page.$eval('[data-roi-whatif]', (panel) => panel.scrollIntoView({ block: 'start' }));
      await sleep(250);
      await saveScreenshot(page, 'roi-waterfall-1024-light-lazada');
      await page.$eval('[data-roi-tornado]', (chart) => chart.scrollIntoView({ block: 'center' }));
      await sleep(250);
      await saveScreenshot(page, 'roi-tornado-1024-light-lazada');
    } finally {
      await page.setViewport({ width: 1400, height: 900 });
    }
  });
});
