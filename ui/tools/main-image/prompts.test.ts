import { describe, expect, it } from 'vitest';
import { getPlatformProfile } from '../../core/platformProfiles';
import { defaultRecipes, defaultSelection, rowsFromSelection, type ImageRecipe } from './planning';
import {
  applyExecutionText,
  briefSummary,
  buildPromptParts,
  buildPromptRecord,
  buildPromptUnit,
  forbidsText,
  joinPromptParts,
  languageScript,
  recipeExecutionText,
  textDensityRule,
  type PictureInput,
} from './prompts';

const selection = defaultSelection();
const recipes = defaultRecipes(selection, rowsFromSelection(selection, [], 'amazon'));
const recipeOf = (kind: string, index: number) =>
  recipes.find((recipe) => recipe.outputType === kind && recipe.index === index) as ImageRecipe;
const amazon = getPlatformProfile('amazon');
const jd = getPlatformProfile('京东');

function picture(overrides: Partial<PictureInput> = {}): PictureInput {
  return {
    outputType: 'main',
    index: 0,
    recipe: recipeOf('main', 0),
    productName: '沙琪玛',
    productBrief: '松软香甜，独立包装，办公室下午茶',
    language: '简体中文 / Chinese Simplified / 中国大陆',
    platform: jd,
    ...overrides,
  };
}

describe('product text helpers', () => {
  it.each([
    [
      '松软香甜，独立包装。松软香甜；a；办公室下午茶、适合分享、送礼、囤货',
      '松软香甜、独立包装、办公室下午茶、适合分享、送礼',
    ],
    ['', ''],
  ])('brief summary of %j', (brief, summary) => {
    expect(briefSummary(brief)).toBe(summary);
  });

  it.each([
    ['简体中文 / Chinese Simplified / 中国大陆', undefined],
    ['English / Global', '英语 / English'],
    ['日本語 / 日本', '日语 / 日本語'],
    ['Русский', '俄语 / Русский'],
    ['Bahasa Indonesia', '印尼语 / Bahasa Indonesia'],
  ])('language %j → %j', (language, script) => {
    expect(languageScript(language)).toBe(script);
  });

  it.each([
    ['detail', '套图无文字', true],
    ['sku', '整套图片都不要文字', true],
    ['detail', '主图不要文字', false],
    ['main', '主图不要文字', true],
    ['sku', 'SKU 图 no text please', true],
    ['detail', '文字清晰', false],
  ] as const)('%s pictures with %j forbid text: %s', (kind, source, forbidden) => {
    expect(forbidsText(kind, source)).toBe(forbidden);
  });

  it.each([
    ['amazon', 1],
    ['小红书', 2],
    ['抖音电商', 3],
    ['拼多多', 3],
    ['京东', 2],
  ])('text density on %s allows %i tags', (id, tags) => {
    expect(textDensityRule(getPlatformProfile(id)).tags).toBe(tags);
  });
});

describe('the seven-part prompt', () => {
  it('main picture: subject with brief points, opening line, no text, Chinese-only rule', () => {
    const { parts } = buildPromptParts(picture());
    expect(parts.subject).toBe(
      '沙琪玛（松软香甜、独立包装）。参考图只用于识别商品设计特征、颜色材质和大致比例，不作为目标画面构图。 商品要点：松软香甜、独立包装、办公室下午茶',
    );
    expect(parts.objective).toBe('商品主图，首屏识别商品品类和完整主体');
    expect(parts.contentFocus).toBe(
      '首屏货架视觉，完整展示商品和品类，画面干净清晰。用干净商业构图完整呈现商品，主体占比高，减少无关道具。',
    );
    expect(parts.visualDirection).toBe('同组主图保持一致的光影和色调，但机位和画面重点要有区别');
    expect(parts.imageText).toBe('不添加画面文字。');
    expect(parts.constraints.endsWith('如出现画面文字，只能使用简体中文')).toBe(true);
    const prompt = joinPromptParts(parts).split('\n');
    expect(prompt.map((line) => line.split('：')[0])).toEqual([
      '商品',
      '出图目标',
      '拍摄画面',
      '构图与镜头',
      '画面文字',
      '风格',
      '避免',
    ]);
  });

  it.each([
    [1, 'main-difference-benefit', '核心卖点视觉，聚焦一个购买理由'],
    [2, 'main-lifestyle-scene', '生活化使用场景，商品处在真实消费或使用状态中'],
    [3, 'main-multi-angle', '多角度主图视觉，使用不同景别、机位或画面重点'],
    [3, 'main-click-cover', '点击封面视觉，使用更近景别或更强食欲/质感焦点'],
    [3, 'main-material-detail', '材质细节视觉，镜头靠近商品局部证据'],
    [3, 'main-sku-choice', '规格组合视觉，清楚展示版本、组合或选择信息'],
  ])('main picture %i with %s opens with %j', (index, recipeId, opening) => {
    const recipe = { ...recipeOf('main', 3), recipeId, title: recipeId === 'main-multi-angle' ? '多角度主图' : '其他' };
    expect(buildPromptParts(picture({ index, recipe })).parts.contentFocus.startsWith(`${opening}。`)).toBe(true);
  });

  it('detail picture: layout line with the material extension, role elements, text with keywords', () => {
    const { parts } = buildPromptParts(
      picture({ outputType: 'detail', index: 1, recipe: recipeOf('detail', 1), language: 'English / Global' }),
    );
    expect(
      parts.subject.startsWith('沙琪玛。参考图用于识别商品主体、包装、颜色材质和大致比例，不要求沿用原构图。'),
    ).toBe(true);
    expect(parts.visualDirection).toBe(
      '京东详情页版式：标题区、商品或场景主体区、短标签或局部注释区；使用局部放大、短箭头或短标签指向材质证据；重点元素：商品解决方案、核心功能、清晰画面层级',
    );
    expect(parts.imageText).toBe(
      '采用电商详情页版式，画面包含短标题、短标签或局部注释。；标准详情页模块，允许1个清晰小标题、最多2个卖点/规格短标签和少量局部注释。；文字语义围绕：松软香甜、独立包装、办公室下午茶。；如出现文字只用英语 / English；文字短、清晰、面向消费者，只表达商品卖点、规格、场景或使用理由。',
    );
    expect(parts.constraints).toBe(
      '保持商品主体和包装一致；画面内只出现面向消费者的商品文案；如出现文字只用英语 / English；文案合规，不做夸大承诺或水印',
    );
  });

  it('a brief saying 套图无文字 removes text from detail and SKU pictures; white background never has text', () => {
    const brief = '套图无文字，松软';
    const sku: ImageRecipe = {
      ...recipeOf('main', 0),
      outputType: 'sku',
      recipeId: 'sku-selection',
      textPolicy: '只允许规格、颜色、版本标签。',
    };
    for (const input of [
      picture({ outputType: 'detail', recipe: recipeOf('detail', 0), productBrief: brief }),
      picture({ outputType: 'sku', recipe: sku, productBrief: brief }),
    ]) {
      expect(buildPromptParts(input).parts.imageText).toBe('不添加画面文字，按平台或分镜中的无文字约束执行。');
    }
    expect(
      buildPromptParts(picture({ outputType: 'sku', recipe: sku, productBrief: '红色，蓝色' })).parts.imageText,
    ).toBe('只添加规格、颜色、版本或组合短标签，语义：红色、蓝色、只允许规格。');
    const white = buildPromptParts(
      picture({ outputType: 'whiteBackground', recipe: { ...sku, outputType: 'whiteBackground' }, platform: amazon }),
    );
    expect(white.parts).toMatchObject({
      contentFocus: '平台合规白底素材，突出商品完整主体。',
      imageText: '不添加任何画面文字，保持纯白背景合规素材。',
      constraints: '纯白背景；商品主体完整清晰；如出现文字只用简体中文',
    });
    expect(white.objective).toBe('compliance');
  });

  it('builds a unit and a prompt record that keeps the prompt but is not the prompt', () => {
    const unit = buildPromptUnit({
      ...picture({ platform: amazon }),
      size: '1:1',
      productImageUrls: ['https://cdn/a.png'],
    });
    expect(unit).toMatchObject({
      id: 'main-1-main-shelf-hero',
      blueprintId: 'platform-default-amazon',
      role: '合规白底主图',
      objective: 'click',
      referenceUsage: 'none',
    });
    expect(unit.negativePrompt).toBe(unit.compactPrompt.constraints);
    const record = buildPromptRecord({
      productName: '沙琪玛',
      brandName: '',
      productBrief: '',
      language: '简体中文',
      platform: amazon,
      template: 'none',
      outputType: 'main',
      count: 1,
      size: '1:1',
      productImageUrls: ['https://cdn/a.png'],
      legacyPlanAvailable: false,
      unit,
    });
    expect(record.output).toMatchObject({ index: 1, instruction: unit.prompt, role: '合规白底主图' });
    expect((record.reference as { subjectIdentificationRule: string }).subjectIdentificationRule).toBe(
      '以“沙琪玛”和产品说明匹配商品主体图中的真实商品。若画面中有多个物体，只选择与产品名称匹配度最高的商品作为主体。模特、手部、背景、道具、配件和包装盒不得替代主体。',
    );
    expect(record.template).toMatchObject({ id: 'none', name: '不套模板' });
  });
});

describe('recipe execution text', () => {
  it('round-trips the labelled lines and collects the rest as the task', () => {
    const recipe: ImageRecipe = {
      ...recipeOf('detail', 0),
      scene: '茶几',
      composition: '俯视',
      keyElements: ['杯子', '盘子'],
      visualFocus: '切面',
      visualTask: '任务一',
    };
    const shown = recipeExecutionText(recipe);
    expect(shown).toBe('场景：茶几\n构图：俯视\n元素：杯子、盘子\n焦点：切面\n任务：任务一');
    const edited = applyExecutionText(recipe, '- 场景：露营桌\n元素：帐篷, 灯 / 椅子\n多一点阳光\n任务：任务二');
    expect(edited).toMatchObject({
      scene: '露营桌',
      composition: '',
      keyElements: ['帐篷', '灯', '椅子'],
      visualFocus: '',
      visualTask: '多一点阳光；任务二',
    });
    expect(applyExecutionText(recipe, '场景：只有场景').visualTask).toBe('场景：只有场景');
  });
});
