import { describe, expect, it } from 'vitest';
import { getPlatformProfile } from '../../core/platformProfiles';
import {
  defaultRecipes,
  defaultSelection,
  defaultStoryboard,
  mergeRecipes,
  readPlanSource,
  readRecipe,
  restoreSelection,
  rowsFromSelection,
  selectionForKindCount,
  sortSelection,
  type ImageRecipe,
} from './planning';
import { cleanReadablePlan, localContentModules, readPlanAnswer } from './planAnswer';
import { buildPlanRequest, planningSystemMessage } from './planRequest';
import { shorten } from './planText';
import { blueprintRoleFor, isConcrete, repairRecipe, textHash } from './recipeRepair';
import { findVisualTemplate, UNIVERSAL_BLUEPRINTS } from './catalogue';

const selection = defaultSelection();
const rows = rowsFromSelection(selection, [], 'amazon');
const basis = { selection, rows, productName: '沙琪玛' };

describe('selection and rows', () => {
  it('the default selection gives main 4, detail 2 and the expected recipes', () => {
    expect(rows.map((row) => [row.outputType, row.count, row.size])).toEqual([
      ['main', 4, '1:1'],
      ['detail', 2, '3:4'],
      ['sku', 0, '1:1'],
      ['whiteBackground', 0, '1:1'],
    ]);
    expect(defaultRecipes(selection, rows).map((recipe) => recipe.recipeId)).toEqual([
      'main-shelf-hero',
      'main-difference-benefit',
      'main-lifestyle-scene',
      'main-multi-angle',
      'detail-scene-open',
      'detail-material-proof',
    ]);
  });

  it('setting the detail count to 5 keeps the selected details then fills in catalogue order', () => {
    const next = selectionForKindCount(selection, 'detail', 5);
    const details = next.filter((id) => /detail|mood-scene/.test(id));
    expect(details).toEqual(['mood-scene', 'pain-detail', 'solution-detail', 'benefit-detail', 'product-detail']);
    expect(selectionForKindCount(selection, 'main', 1)).toEqual(['hero-cover', 'mood-scene', 'product-detail']);
  });

  it.each([
    [
      ['nope', 'white-compliance', 'hero-cover', 'hero-cover', 7],
      ['hero-cover', 'white-compliance'],
    ],
    [
      ['product-detail', 'mood-scene', 'click-cover'],
      ['click-cover', 'mood-scene', 'product-detail'],
    ],
  ])('sorts %j', (ids, sorted) => {
    expect(sortSelection(ids)).toEqual(sorted);
  });

  it('restores a selection from stored rows, else the default', () => {
    expect(
      restoreSelection(undefined, [
        { outputType: 'main', count: 2 },
        { outputType: 'sku', count: 1 },
      ]),
    ).toEqual(['hero-cover', 'click-cover', 'series']);
    expect(restoreSelection('junk', [])).toEqual(selection);
    expect(rowsFromSelection(selection, [], '抖音电商').map((row) => row.size)).toEqual(['1:1', '9:16', '1:1', '1:1']);
  });

  it('uses the storyboard goal as task unless it opens generically, and repeats the last storyboard entry', () => {
    const recipes = defaultRecipes(selection, rows);
    expect(recipes[2].visualTask).toBe('延续统一风格，把商品放入目标人群可理解的真实场景。');
    expect(recipes[0].visualTask).toBe('用干净商业构图完整呈现商品，主体占比高，减少无关道具。');
    const many = defaultStoryboard([{ outputType: 'main', count: 7, size: '1:1' }], localContentModules('x'));
    expect(many.map((slot) => slot.title).slice(4)).toEqual(['组合规格', '组合规格', '组合规格']);
    expect(many[0].contentModuleIds).toEqual(['main-visual']);
  });
});

describe('reading a planning answer', () => {
  const concreteRecipe = {
    outputType: 'detail',
    index: 0,
    recipeId: 'detail-scene-open',
    title: '场景开场',
    scene: '海边露营地的折叠桌',
    composition: '商品占画面约60%，平视',
    keyElements: ['商品', '帐篷', '咖啡杯'],
    visualFocus: '突出包装纹理',
    visualTask: '露营桌上的商品，自然光从侧面照进来',
  };

  it('reads an answer wrapped in a code fence, and the detail override fixes the scene', () => {
    const answer =
      '```json\n' + JSON.stringify({ strategyPlan: '## 方案\n主图抓点击', imageRecipes: [concreteRecipe] }) + '\n```';
    const plan = readPlanAnswer(answer, basis);
    expect(plan.source).toBe('provider_storyboard');
    expect(plan.readablePlan).toBe('## 方案\n主图抓点击');
    const detail = plan.recipes.find((recipe) => recipe.outputType === 'detail' && recipe.index === 0);
    expect(detail?.scene).toBe('下午茶桌、办公休息区或家庭茶几中的完整真实使用环境');
    expect(detail?.visualTask.startsWith('用一个完整生活场景建立食用联想，画面轻松自然。露营桌上的商品')).toBe(true);
    expect(plan.recipes).toHaveLength(6);
  });

  it.each([
    ['plain prose', '这是一个很好的方案，主图要干净。', 'provider_text_fallback_storyboard'],
    ['a JSON list', '[1, 2]', 'provider_text_fallback_storyboard'],
    ['JSON in prose', '方案如下：{"plan":"只有文字"} 谢谢', 'provider_json_fallback_storyboard'],
    [
      'a storyboard with matching titles',
      JSON.stringify({
        storyboard: [
          {
            outputType: 'main',
            index: 0,
            title: '标准封面',
            visualGoal: '白色大理石台面上的商品，侧逆光勾勒轮廓，主体居中',
          },
        ],
      }),
      'provider_storyboard_corrected',
    ],
    [
      'a storyboard that matches nothing',
      JSON.stringify({ storyboard: [{ outputType: 'main', index: 0, title: '随便', visualGoal: '短' }] }),
      'provider_invalid_fallback_storyboard',
    ],
  ])('%s gives %s', (_name, answer, source) => {
    const plan = readPlanAnswer(answer, basis);
    expect(plan.source).toBe(source);
    expect(plan.recipes.map((recipe) => recipe.recipeId)).toEqual(
      defaultRecipes(selection, rows).map((recipe) => recipe.recipeId),
    );
  });

  it('keeps model text as text: markup in a plan is never interpreted', () => {
    const plan = readPlanAnswer(JSON.stringify({ strategyPlan: '<img src=x onerror=alert(1)> 方案' }), basis);
    expect(plan.readablePlan).toBe('<img src=x onerror=alert(1)> 方案');
  });

  it.each([
    ['提升点击', false],
    ['办公室', false],
    ['第3张 办公室桌面', false],
    ['白色桌面上的商品，自然光', true],
    ['商品占画面约60%，平视', true],
  ])('concrete(%j) = %s', (value, concrete) => {
    expect(isConcrete(value)).toBe(concrete);
  });

  it('repairs vague fields from the scene defaults and writes the task from them', () => {
    const vague = readRecipe(
      {
        outputType: 'main',
        index: 2,
        recipeId: 'main-lifestyle-scene',
        title: '零食分享',
        scene: '提升点击',
        composition: '好看',
        keyElements: ['商品'],
        visualFocus: '突出卖点',
        visualTask: '增强信任',
      },
      0,
    ) as ImageRecipe;
    const repaired = repairRecipe(vague);
    expect(repaired.scene).toBe('办公室下午茶、学生宿舍桌或家庭茶几的真实零食分享场景');
    expect(repaired.keyElements).toEqual(['商品主体', '手部拿取动作', '下午茶饮品', '分享桌面', '切面口感']);
    expect(
      repaired.visualTask.startsWith(
        '在办公室下午茶、学生宿舍桌或家庭茶几的真实零食分享场景中呈现商品；商品占画面约55%-65%',
      ),
    ).toBe(true);
  });

  it('merges by kind, index and recipe id, keeping the default identity', () => {
    const defaults = defaultRecipes(selection, rows);
    const stored = { ...defaults[1], id: 'other', title: '改过的标题' };
    const merged = mergeRecipes(defaults, [stored]);
    expect(merged[1]).toMatchObject({ id: 'main-recipe-2', title: '改过的标题' });
    expect(merged[0]).toBe(defaults[0]);
  });

  it('cuts prompt sections and a closing offer from the readable plan', () => {
    const raw = [
      '## 策略',
      '主图抓点击',
      '',
      '## 可直接复用的 Prompt',
      'a photo of...',
      '## 详情',
      '讲清材质',
      '',
      '',
      '',
      '',
      '---',
      '如果你愿意，我可以继续细化。',
    ].join('\r\n');
    expect(cleanReadablePlan(raw)).toBe('## 策略\n主图抓点击\n\n## 详情\n讲清材质');
  });

  it.each([
    ['provider_storyboard', 'provider_storyboard'],
    ['bogus', 'local_default'],
    [3, 'local_default'],
  ])('plan source %j reads as %s', (value, source) => {
    expect(readPlanSource(value)).toBe(source);
  });
});

describe('blueprint roles and the request', () => {
  it('tags pictures by the platform blueprint, then by the hash', () => {
    const amazon = getPlatformProfile('amazon');
    expect([0, 1, 2, 3].map((index) => blueprintRoleFor('main', index, amazon).role.role)).toEqual([
      '合规白底主图',
      '功能信息辅图',
      '生活方式辅图',
      '尺寸/比例辅图',
    ]);
    const fifth = blueprintRoleFor('main', 4, amazon);
    const universal = UNIVERSAL_BLUEPRINTS[textHash('amazon:main:4') % 10];
    expect(fifth).toMatchObject({ blueprintId: universal.id, role: { role: `${universal.name}主图 A` } });
    expect(blueprintRoleFor('whiteBackground', 3, amazon).role.role).toBe('平台合规白底商品图');
    expect(textHash('ab')).toBe((97 * 31 + 98) >>> 0);
  });

  it('builds the planning request with the recipe slots to return', () => {
    const request = buildPlanRequest({
      productName: '沙琪玛',
      brandName: '',
      productBrief: '松软',
      language: '简体中文 / Chinese Simplified / 中国大陆',
      platform: getPlatformProfile('amazon'),
      template: findVisualTemplate('none'),
      rows,
      selection,
      references: [],
    });
    expect(request.outputTypes).toEqual([
      { type: 'main', label: '商品主图', count: 4, size: '1:1' },
      { type: 'detail', label: '详情页场景图', count: 2, size: '3:4' },
    ]);
    expect((request.imageRecipeSlots as { id: string }[]).map((slot) => slot.id)).toEqual([
      'main-recipe-1',
      'main-recipe-2',
      'main-recipe-3',
      'main-recipe-4',
      'detail-recipe-1',
      'detail-recipe-2',
    ]);
    expect(request).not.toHaveProperty('referenceAnalysis');
  });

  it('adds an enabled agent only as a short preference digest', () => {
    const agent = {
      name: '清爽风',
      description: '偏好',
      enabled: true,
      systemPrompt: '# Agent Role\n- 画面清爽明亮\n- 输出 JSON 格式\n- 多用自然光',
    };
    const message = planningSystemMessage(agent);
    expect(message).toContain('Agent 偏好摘要：画面清爽明亮；多用自然光');
    expect(planningSystemMessage({ ...agent, enabled: false })).not.toContain('Agent 名称');
    expect(shorten('  一二三\n四五  ', 4)).toBe('一二三…');
  });
});
