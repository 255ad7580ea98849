import { describe, expect, it } from 'vitest';
import {
  CONTENT_MODULES,
  DEFAULT_STORYBOARD,
  DETAIL_MODULE_ORDER,
  DETAIL_OVERRIDES,
  MODULE_GROUPS,
  RECIPE_LIBRARY,
  UNIVERSAL_BLUEPRINTS,
  VISUAL_TEMPLATES,
  findLibraryRecipe,
  platformDefaultBlueprint,
  sceneDefaultCase,
  storyboardDefaultAt,
} from './catalogue';
import { OUTPUT_KINDS } from '../shared/outputKinds';

describe('image-set catalogue', () => {
  it('every module asks for a library recipe of its own kind, and ids are unique', () => {
    for (const module of CONTENT_MODULES) {
      expect(findLibraryRecipe(module.recipeId)?.outputType, module.id).toBe(module.outputType);
    }
    expect(new Set(CONTENT_MODULES.map((module) => module.id)).size).toBe(CONTENT_MODULES.length);
    const recipeIds = OUTPUT_KINDS.flatMap((kind) => RECIPE_LIBRARY[kind].map((recipe) => recipe.recipeId));
    expect(new Set(recipeIds).size).toBe(recipeIds.length);
  });

  it('holds 31 modules in three groups and 31 library recipes (11, 18, 1, 1)', () => {
    expect(CONTENT_MODULES).toHaveLength(31);
    expect(MODULE_GROUPS.map((group) => group.title)).toEqual(['主图模块', '详情页模块', 'SKU / 合规模块']);
    expect(OUTPUT_KINDS.map((kind) => RECIPE_LIBRARY[kind].length)).toEqual([11, 18, 1, 1]);
    for (const kind of OUTPUT_KINDS) {
      for (const recipe of RECIPE_LIBRARY[kind]) {
        expect(recipe.negativeRules.length).toBeGreaterThanOrEqual(3);
        expect(recipe.negativeRules.length).toBeLessThanOrEqual(4);
      }
    }
    expect(findLibraryRecipe('main-shelf-hero')).toMatchObject({
      subjectTreatment: '锁定产品图中的真实商品外观、比例、颜色、材质和结构。',
      sceneTreatment: '简洁棚拍或克制商业空间背景，光线均匀，边缘清晰。',
      negativeRules: ['不要复刻原图背景', '不要把配件或道具当主体', '不要添加促销标签'],
      priority: 100,
    });
  });

  it('marks four main and two detail modules as the default selection', () => {
    const defaults = CONTENT_MODULES.filter((module) => module.defaultSelected);
    expect(defaults.map((module) => module.id)).toEqual([
      'hero-cover',
      'benefit-main',
      'usage-main',
      'multi-angle',
      'mood-scene',
      'product-detail',
    ]);
  });

  it('lists every detail module in the fixed detail order', () => {
    for (const module of CONTENT_MODULES.filter((item) => item.outputType === 'detail'))
      expect(DETAIL_MODULE_ORDER).toContain(module.id);
  });

  it('has a default storyboard per kind that repeats its last entry', () => {
    expect(OUTPUT_KINDS.map((kind) => DEFAULT_STORYBOARD[kind].length)).toEqual([5, 9, 1, 1]);
    expect(storyboardDefaultAt('main', 7).title).toBe('组合规格');
    expect(storyboardDefaultAt('sku', 3).title).toBe('SKU 选择');
  });

  it('overrides only detail recipes that exist', () => {
    for (const id of Object.keys(DETAIL_OVERRIDES)) expect(findLibraryRecipe(id)?.outputType).toBe('detail');
  });

  it.each([
    [{ outputType: 'main', recipeId: 'main-lifestyle-scene', title: '零食分享' }, 'use-food'],
    [{ outputType: 'detail', recipeId: 'detail-audience', title: '办公椅人群' }, 'use-office'],
    [{ outputType: 'main', recipeId: 'main-lifestyle-scene', title: '鞋子上脚' }, 'use-clothes'],
    [{ outputType: 'detail', recipeId: 'detail-experience', title: '鞋子上脚' }, 'use-office'],
    [{ outputType: 'main', recipeId: 'main-audience-positioning', title: '人群' }, 'use-other'],
    [{ outputType: 'whiteBackground', recipeId: 'white-compliance', title: '白底' }, 'whiteBackground'],
    [{ outputType: 'main', recipeId: 'main-bundle-spec', title: '组合' }, 'sku'],
    [{ outputType: 'main', recipeId: 'main-material-detail', title: '糕点质感' }, 'food'],
    [{ outputType: 'detail', recipeId: 'detail-process', title: '工艺' }, 'detail'],
    [{ outputType: 'main', recipeId: 'main-shelf-hero', title: '货架' }, 'other'],
  ] as const)('scene default case of %j is %s', (recipe, expected) => {
    expect(sceneDefaultCase(recipe)).toBe(expected);
  });

  it('builds the platform default blueprint; Global platforms rotate the detail roles', () => {
    const amazon = platformDefaultBlueprint({ id: 'amazon', name: 'Amazon', region: 'Global' });
    expect(amazon.id).toBe('platform-default-amazon');
    expect(amazon.name).toBe('Amazon 保底转化结构');
    expect(amazon.roles.main?.map((role) => role.role)).toEqual([
      '合规白底主图',
      '功能信息辅图',
      '生活方式辅图',
      '尺寸/比例辅图',
    ]);
    expect(amazon.roles.detail?.map((role) => role.role)).toEqual([
      '解决方案说明图',
      '材质细节信任图',
      '真实使用/效果图',
      '规格保障决策图',
      '需求痛点承接图',
    ]);
    const douyin = platformDefaultBlueprint({ id: '抖音电商', name: '抖音电商', region: 'CN' });
    expect(douyin.roles.main?.[0].role).toBe('强点击封面图');
    expect(douyin.roles.detail?.[0].role).toBe('需求痛点承接图');
    expect(platformDefaultBlueprint({ id: '京东', name: '京东', region: 'CN' }).roles.main?.[0].role).toBe(
      '平台安全主视觉',
    );
  });

  it('has ten universal blueprints and six templates', () => {
    expect(UNIVERSAL_BLUEPRINTS).toHaveLength(10);
    expect(UNIVERSAL_BLUEPRINTS[7].roles.sku?.[0]).toMatchObject({ role: 'SKU 强化型SKU 图', objective: 'selection' });
    expect(VISUAL_TEMPLATES.map((template) => template.id)).toEqual([
      'none',
      'platform',
      'minimal',
      'lifestyle',
      'festival',
      'benefit',
    ]);
  });
});
