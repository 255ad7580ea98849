// The prompt plan of a run's slots: sizes from the rows, units and records per slot, refusal without recipe.
import { describe, expect, it } from 'vitest';
import { getPlatformProfile } from '../../core/platformProfiles';
import { findVisualTemplate } from './catalogue';
import { defaultRecipes, defaultSelection, defaultStoryboard, rowsFromSelection } from './planning';
import { planSlots, type SlotPlanInput } from './slotPlan';
import type { ReferenceImage } from '../shared/pipeline';

const selection = defaultSelection();
const platform = getPlatformProfile('淘宝-天猫');
const rows = rowsFromSelection(selection, [], platform.id);
const input: SlotPlanInput = {
  rows: rows.map((row) => (row.outputType === 'main' ? { ...row, size: '3:4' } : row)),
  recipes: defaultRecipes(selection, rows),
  storyboard: defaultStoryboard(rows),
  productName: '保温杯',
  brandName: '',
  productBrief: '316 不锈钢，12 小时保温',
  language: '简体中文 / Chinese Simplified / 中国大陆',
  platform,
  template: findVisualTemplate('none'),
};
const reference = (remoteUrl?: string): ReferenceImage => ({
  id: 'ref_1',
  name: 'p.png',
  mime: 'image/png',
  size: 3,
  localPath: '/ws/references/p.png',
  previewUrl: '',
  remoteUrl,
});
const slot = (outputType: 'main' | 'detail', index: number) => ({
  id: `${outputType}-${index}`,
  outputType,
  index,
  size: '1:1',
});
const detailSize = rows.find((row) => row.outputType === 'detail')?.size;

describe('planSlots', () => {
  it.each([
    ['a main picture takes the size of its row', slot('main', 0), '3:4'],
    ['a detail picture keeps the size of its row', slot('detail', 1), detailSize],
  ])('%s', (_name, runSlot, size) => {
    const plan = planSlots(input, [runSlot], [reference('https://cdn.example/p.png')]);
    expect(plan.runSlots).toEqual([{ ...runSlot, size }]);
    expect(plan.units).toHaveLength(1);
    const [unit] = plan.units;
    expect(unit).toMatchObject({ slotId: runSlot.id, outputType: runSlot.outputType, index: runSlot.index, size });
    expect(plan.suiteUnits[0]).toMatchObject({ slotId: runSlot.id, id: unit.id, prompt: unit.prompt });
    expect(plan.promptBlueprints[0]).toMatchObject({ id: unit.id, index: runSlot.index + 1 });
  });

  it.each([
    ['with a remote address', reference('https://cdn.example/p.png'), ['https://cdn.example/p.png']],
    ['without one', reference(), []],
  ])('puts the reference %s into the prompt records', (_name, photo, urls) => {
    const plan = planSlots(input, [slot('main', 0)], [photo]);
    type Record = { reference: { productImageUrls: string[]; productImageCount: number } };
    const record = plan.suiteUnits[0].promptJson as Record;
    expect(record.reference.productImageUrls).toEqual(urls);
    expect(record.reference.productImageCount).toBe(urls.length);
    expect(plan.units[0].productImageUrls).toEqual(urls);
  });

  it('refuses a slot that has no recipe, naming it', () => {
    expect(() => planSlots({ ...input, recipes: [] }, [slot('detail', 2)], [])).toThrow(/3 缺少出图策略。$/);
  });
});
