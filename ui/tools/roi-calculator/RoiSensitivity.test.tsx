// @vitest-environment jsdom
// The what-if panel: sliders that overlay the form without changing it, reset, apply through the form's
// setter, re-centring on new form values, and the empty states. The recharts module is replaced by a plain
// list of its inputs; the real drawing is checked in the window.
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  getPlatformProfile,
  platformDefaults,
  type PlatformProfile,
  type RoiValues,
} from '../../core/platformProfiles';
import { feeTemplateFor } from './feeTemplates';
import { money } from './format';
import { computeRoi, validateRoiValues } from './roi';
import { INVALID_INPUTS_TEXT, NO_COMMISSION_TEXT, NO_PRICE_TEXT, RoiWhatIf } from './RoiSensitivity';
import type { SensitivityRanking } from './sensitivity';
import type { WaterfallStep } from './waterfall';

vi.mock('./roiCharts', () => ({
  WaterfallChart: ({ steps }: { steps: WaterfallStep[] }) => (
    <ol data-fake-waterfall="">
      {steps.map((step) => (
        <li key={step.id} data-id={step.id}>
          {step.amount}
        </li>
      ))}
    </ol>
  ),
  TornadoChart: ({ ranking }: { ranking: SensitivityRanking }) => (
    <ol data-fake-tornado="">
      {ranking.bars.map((bar) => (
        <li key={bar.key}>{bar.key}</li>
      ))}
    </ol>
  ),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const amazon = getPlatformProfile('amazon');
const AMAZON_VALUES: RoiValues = {
  ...platformDefaults(amazon),
  price: 100,
  cost: 40,
  referralFeeRate: 15,
  adSpend: 10,
  refundRate: 5,
};

let root: Root;
let container: HTMLDivElement;
let applied: Array<[string, number]>;
let form: { values: RoiValues; setValues: (values: RoiValues) => void };
const report = (state: typeof form) => {
  form = state;
};
const formValues = () => form.values;
const setForm = (values: RoiValues) => form.setValues(values);

function Form({ platform, initial }: { platform: PlatformProfile; initial: RoiValues }) {
  const [values, setValues] = useState(initial);
  report({ values, setValues });
  return (
    <RoiWhatIf
      platform={platform}
      values={values}
      issues={validateRoiValues(values)}
      template={feeTemplateFor(platform)}
      onApply={(key, value) => {
        applied.push([key, value]);
        setValues((previous) => ({ ...previous, [key]: value }));
      }}
    />
  );
}

async function render(platform: PlatformProfile, initial: RoiValues) {
  await act(async () => {
    root.render(<Form platform={platform} initial={initial} />);
    await Promise.resolve();
  });
}

const query = (selector: string) => container.querySelector(selector);
const text = (selector: string) => query(selector)?.textContent ?? null;
const figure = (name: string) => text(`[data-roi-whatif-figure="${name}"]`);
const slider = (key: string) => query(`[data-roi-whatif-slider="${key}"] input`) as HTMLInputElement;

function moveSlider(key: string, offset: number) {
  const input = slider(key);
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, String(offset));
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function click(label: string) {
  const button = [...container.querySelectorAll('button')].find((item) => item.textContent === label)!;
  expect(button.disabled).toBe(false);
  act(() => button.click());
}

beforeEach(() => {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  applied = [];
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('RoiWhatIf', () => {
  it('moves the figures and the waterfall with a slider while the form keeps its values', async () => {
    await render(amazon, AMAZON_VALUES);
    await vi.waitFor(() => expect(query('[data-fake-waterfall]')).not.toBeNull());
    expect(figure('netProfit')).toBe(money(computeRoi(amazon, AMAZON_VALUES).netProfit));

    moveSlider('price', 10);
    const moved = computeRoi(amazon, { ...AMAZON_VALUES, price: 110 });
    expect(figure('netProfit')).toBe(money(moved.netProfit));
    expect(figure('profitMargin')).toBe(`${(moved.profitMargin * 100).toFixed(1)}%`);
    expect(figure('roi')).toBe(moved.roi.toFixed(1));
    expect(text('[data-fake-waterfall] [data-id="netProfit"]')).toBe(String(moved.netProfit));
    expect(text('[data-roi-whatif-value="price"]')).toContain('110$');
    expect(text('[data-roi-whatif-change]')).toBe(`较表单 +${money(moved.netProfit - 30)}`);
    expect(formValues().price).toBe(100);
    expect(applied).toEqual([]);

    click('重置');
    expect(figure('netProfit')).toBe(money(30));
    expect(slider('price').value).toBe('0');
  });

  it('writes the moved inputs, and only those, through the form setter and re-centres on them', async () => {
    await render(amazon, AMAZON_VALUES);
    moveSlider('price', 13);
    moveSlider('referralFeeRate', -20);
    click('应用到表单');
    expect(applied).toEqual([
      ['price', 113],
      ['referralFeeRate', 12],
    ]);
    expect(formValues()).toMatchObject({ price: 113, referralFeeRate: 12, cost: 40 });
    expect(slider('price').value).toBe('0');
    expect(text('[data-roi-whatif-value="price"]')).toContain('113$');
    expect(figure('netProfit')).toBe(money(computeRoi(amazon, formValues()).netProfit));
  });

  it('re-centres the sliders when the form values change', async () => {
    await render(amazon, AMAZON_VALUES);
    moveSlider('cost', 50);
    expect(text('[data-roi-whatif-value="cost"]')).toContain('60$');
    act(() => setForm({ ...AMAZON_VALUES, cost: 20 }));
    expect(slider('cost').value).toBe('0');
    expect(text('[data-roi-whatif-value="cost"]')).toContain('20$');
    expect(figure('netProfit')).toBe(money(50));
  });

  it('leaves a zero input still and states why', async () => {
    await render(amazon, { ...AMAZON_VALUES, adSpend: 0 });
    expect(slider('adSpend').disabled).toBe(true);
    expect(text('[data-roi-whatif-slider="adSpend"] small')).toBe('表单值为 0');
    expect(slider('adSpend').title).toBe('表单值为 0，按比例调整仍为 0');
  });

  it.each<[string, RoiValues, string]>([
    ['an invalid field', { ...AMAZON_VALUES, cost: -5 }, INVALID_INPUTS_TEXT],
    ['no price yet', platformDefaults(amazon), NO_PRICE_TEXT],
  ])('shows no chart for %s', async (_, values, message) => {
    await render(amazon, values);
    expect(text('[data-roi-whatif-empty]')).toBe(message);
    expect(query('[data-roi-whatif-slider]')).toBeNull();
    expect(query('[data-fake-waterfall]')).toBeNull();
    expect(query('[data-roi-chart-loading]')).toBeNull();
  });

  it('offers no commission slider on a marketplace without a commission field', async () => {
    const shopify = getPlatformProfile('shopify');
    await render(shopify, { ...platformDefaults(shopify), price: 30, cost: 12, paymentFeeRate: 2.9 });
    const keys = [...container.querySelectorAll('[data-roi-whatif-slider]')].map((row) =>
      row.getAttribute('data-roi-whatif-slider'),
    );
    expect(keys).toEqual(['price', 'cost', 'adSpend', 'refundRate']);
    expect(container.textContent).toContain(NO_COMMISSION_TEXT);
  });
});
