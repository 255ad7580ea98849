// The fixed vocabulary of the image-set tool: the content modules a user picks, the default storyboard,
// the recipe library, the detail overrides and scene defaults that make model-written recipes concrete,
// the blueprints that tag each picture and the visual templates. Constant data only.
import type { OutputKind } from '../shared/outputKinds';

export type ModuleGroup = 'main' | 'detail' | 'support';

export interface ContentModule {
  id: string;
  label: string;
  description: string;
  outputType: OutputKind;
  recipeId: string;
  group: ModuleGroup;
  defaultSelected: boolean;
  priority: number;
}

type ModuleRow = [
  id: string,
  label: string,
  description: string,
  kind: OutputKind,
  recipeId: string,
  group: ModuleGroup,
  isDefault: boolean,
  priority: number,
];

const MODULE_ROWS: readonly ModuleRow[] = [
  ['hero-cover', '首屏主视觉', '传递核心价值', 'main', 'main-shelf-hero', 'main', true, 100],
  ['click-cover', '强点击封面图', '强化信息流点击', 'main', 'main-click-cover', 'main', false, 98],
  ['benefit-main', '核心卖点图', '突出差点优势', 'main', 'main-difference-benefit', 'main', true, 96],
  ['usage-main', '使用场景图', '呈现真实使用场景', 'main', 'main-lifestyle-scene', 'main', true, 92],
  ['multi-angle', '多角度图', '多角度呈现外观', 'main', 'main-multi-angle', 'main', true, 90],
  ['size-scale-main', '尺寸比例主图', '体现大小和空间关系', 'main', 'main-size-scale', 'main', false, 89],
  ['material-main', '材质质感主图', '突出材质纹理细节', 'main', 'main-material-detail', 'main', false, 88],
  ['bundle-main', '组合套装主图', '展示整套包含内容', 'main', 'main-bundle-spec', 'main', false, 86],
  ['sku-main', 'SKU 选择主图', '展示颜色版本差异', 'main', 'main-sku-choice', 'main', false, 84],
  ['campaign-main', '节日/活动主图', '适配促销上新场景', 'main', 'main-seasonal-campaign', 'main', false, 82],
  ['audience-main', '人群定位主图', '贴合目标购买人群', 'main', 'main-audience-positioning', 'main', false, 80],
  ['mood-scene', '场景氛围图', '展示使用氛围', 'detail', 'detail-scene-open', 'detail', true, 88],
  ['pain-detail', '痛点引入图', '说明用户当前问题', 'detail', 'detail-pain', 'detail', false, 87],
  ['solution-detail', '解决方案图', '说明商品如何解决', 'detail', 'detail-solution', 'detail', false, 86],
  ['benefit-detail', '卖点解释图', '一个图讲清一个卖点', 'detail', 'detail-solution', 'detail', false, 85],
  ['product-detail', '商品细节图', '放大材质与工艺', 'detail', 'detail-material-proof', 'detail', true, 86],
  ['experience-detail', '使用体验图', '展示买回后的状态', 'detail', 'detail-experience', 'detail', false, 84],
  ['scene-grid-detail', '适用场景图', '展示多个使用场景', 'detail', 'detail-scenario-grid', 'detail', false, 82],
  ['audience-detail', '适用人群图', '展示不同购买理由', 'detail', 'detail-audience', 'detail', false, 80],
  ['brand-story', '品牌故事图', '传达品牌理念', 'detail', 'detail-brand-story', 'detail', false, 70],
  ['size-spec', '尺寸/容量/尺码图', '展示规格信息', 'detail', 'detail-sku-spec', 'detail', false, 78],
  ['comparison', '效果对比图', '使用前后效果对比', 'detail', 'detail-comparison', 'detail', false, 74],
  ['spec-table', '详细规格/参数表', '展示详细商品数据', 'detail', 'detail-spec-table', 'detail', false, 72],
  ['process', '工艺制作图', '展示工艺制作过程', 'detail', 'detail-process', 'detail', false, 68],
  ['accessory', '配件/赠品图', '明确收货所有物品', 'detail', 'detail-accessory', 'detail', false, 66],
  ['ingredient', '商品成分图', '展示配方/材质/成分', 'detail', 'detail-ingredient', 'detail', false, 62],
  ['usage-advice', '使用建议图', '商品使用注意事项', 'detail', 'detail-usage-advice', 'detail', false, 58],
  ['faq-detail', 'FAQ 答疑图', '解决常见购买顾虑', 'detail', 'detail-faq', 'detail', false, 56],
  ['closing-detail', '下单理由图', '收束购买理由', 'detail', 'detail-closing', 'detail', false, 54],
  ['series', '系列展示图', '多色或多 SKU 展示', 'sku', 'sku-selection', 'support', false, 64],
  ['white-compliance', '平台白底图', '白底合规基础素材', 'whiteBackground', 'white-compliance', 'support', false, 62],
];

export const CONTENT_MODULES: readonly ContentModule[] = MODULE_ROWS.map(
  ([id, label, description, outputType, recipeId, group, defaultSelected, priority]) => ({
    id,
    label,
    description,
    outputType,
    recipeId,
    group,
    defaultSelected,
    priority,
  }),
);

const MODULE_BY_ID = new Map(CONTENT_MODULES.map((module) => [module.id, module]));
export function findContentModule(id: string): ContentModule | undefined {
  return MODULE_BY_ID.get(id);
}

/** Detail modules are listed in selections in this order rather than by priority. */
export const DETAIL_MODULE_ORDER: readonly string[] = [
  'mood-scene',
  'pain-detail',
  'solution-detail',
  'benefit-detail',
  'product-detail',
  'experience-detail',
  'scene-grid-detail',
  'audience-detail',
  'size-spec',
  'comparison',
  'spec-table',
  'process',
  'accessory',
  'ingredient',
  'brand-story',
  'usage-advice',
  'faq-detail',
  'after-sale',
  'closing-detail',
];

export interface ModuleGroupInfo {
  id: ModuleGroup;
  title: string;
  description: string;
}

export const MODULE_GROUPS: readonly ModuleGroupInfo[] = [
  { id: 'main', title: '主图模块', description: '服务点击率、首屏识别和主图差异化' },
  { id: 'detail', title: '详情页模块', description: '服务卖点解释、信任建立和转化承接' },
  { id: 'support', title: 'SKU / 合规模块', description: '服务规格选择、售后保障和平台基础素材' },
];

// ---------------------------------------------------------------------------------------------------------
// Default storyboard

export interface StoryboardDefault {
  title: string;
  role: string;
  visualGoal: string;
  preferredModuleIds: readonly string[];
  priority: number;
}

export const DEFAULT_STORYBOARD: Readonly<Record<OutputKind, readonly StoryboardDefault[]>> = {
  main: [
    {
      title: '标准封面',
      role: '完整展示商品主体，建立首屏品类识别',
      visualGoal: '统一商业摄影风格，主体完整、比例准确、背景干净，作为整套主图的视觉基准。',
      preferredModuleIds: ['main-visual'],
      priority: 100,
    },
    {
      title: '核心卖点',
      role: '强调最主要购买理由',
      visualGoal: '保持同一光影和色调，只突出一个核心卖点，避免信息堆满。',
      preferredModuleIds: ['main-benefit', 'main-difference'],
      priority: 96,
    },
    {
      title: '场景应用',
      role: '展示真实使用场景',
      visualGoal: '延续统一风格，把商品放入目标人群可理解的真实场景。',
      preferredModuleIds: ['main-use-scene', 'main-audience'],
      priority: 92,
    },
    {
      title: '质感细节',
      role: '突出材质、结构、做工',
      visualGoal: '统一色调下使用近景或半近景展示材质和关键结构。',
      preferredModuleIds: ['main-mood', 'main-angle'],
      priority: 88,
    },
    {
      title: '组合规格',
      role: '展示套装、版本或选择信息',
      visualGoal: '保持统一版式，清楚表达组合关系、规格或版本差异。',
      preferredModuleIds: ['detail-sku', 'detail-spec', 'detail-package'],
      priority: 84,
    },
  ],
  detail: [
    {
      title: '场景引入',
      role: '让用户先理解商品适合什么场景',
      visualGoal: '详情页第一张建立使用环境和购买语境，承接主图视觉风格。',
      preferredModuleIds: ['main-use-scene', 'main-audience'],
      priority: 100,
    },
    {
      title: '痛点需求',
      role: '说明用户为什么需要这个商品',
      visualGoal: '聚焦一个真实购买顾虑或使用痛点，为后续卖点解释做铺垫。',
      preferredModuleIds: ['detail-pain'],
      priority: 96,
    },
    {
      title: '核心卖点',
      role: '解释商品如何解决关键问题',
      visualGoal: '只讲一个核心解决方案，用画面让用户理解价值。',
      preferredModuleIds: ['main-benefit', 'detail-function'],
      priority: 92,
    },
    {
      title: '材质工艺',
      role: '证明商品为什么值得买',
      visualGoal: '展示材质、结构、做工或细节，增强质感和信任。',
      preferredModuleIds: ['detail-material'],
      priority: 88,
    },
    {
      title: '使用体验',
      role: '展示买回去后的实际使用状态',
      visualGoal: '表现舒适、便利、省心或效率提升，承接上一张卖点证明。',
      preferredModuleIds: ['detail-usage', 'main-mood'],
      priority: 84,
    },
    {
      title: '规格选择',
      role: '降低规格、颜色、套装选择成本',
      visualGoal: '用清晰结构说明尺寸、版本、颜色或套装差异。',
      preferredModuleIds: ['detail-spec', 'detail-sku'],
      priority: 80,
    },
    {
      title: '信任保障',
      role: '降低用户下单顾虑',
      visualGoal: '呈现售后、保障、质检或可信购买理由，不夸大承诺。',
      preferredModuleIds: ['detail-trust'],
      priority: 76,
    },
    {
      title: '下单理由',
      role: '总结整套购买价值',
      visualGoal: '把场景、卖点和信任收束成一个明确下单理由。',
      preferredModuleIds: ['main-difference', 'detail-comparison'],
      priority: 72,
    },
    {
      title: '细节补充',
      role: '补充一个尚未讲透的细节',
      visualGoal: '作为额外详情图，补充局部、对比或 FAQ 类信息。',
      preferredModuleIds: ['detail-comparison', 'detail-package'],
      priority: 68,
    },
  ],
  sku: [
    {
      title: 'SKU 选择',
      role: '帮助用户理解颜色、尺寸、套装或版本差异',
      visualGoal: '用统一版式展示可选项，只保留规格和版本信息。',
      preferredModuleIds: ['detail-sku', 'detail-spec', 'detail-package'],
      priority: 90,
    },
  ],
  whiteBackground: [
    {
      title: '白底合规图',
      role: '满足平台审核和搜索基础素材',
      visualGoal: '纯白背景，商品主体完整清晰，不添加场景道具和促销文案。',
      preferredModuleIds: [],
      priority: 90,
    },
  ],
};

/** The default entry of a kind at a position; positions past the end repeat the last entry. */
export function storyboardDefaultAt(kind: OutputKind, index: number): StoryboardDefault {
  const entries = DEFAULT_STORYBOARD[kind];
  return entries[Math.min(Math.max(0, index), entries.length - 1)];
}

/** The eight detail titles, blanked out of prompt text as internal storyboard wording. */
export const DETAIL_STORYBOARD_TITLES: readonly string[] = DEFAULT_STORYBOARD.detail
  .slice(0, 8)
  .map((entry) => entry.title);

// ---------------------------------------------------------------------------------------------------------
// Recipe library

export interface LibraryRecipe {
  recipeId: string;
  outputType: OutputKind;
  title: string;
  businessGoal: string;
  visualTask: string;
  textPolicy: string;
  subjectTreatment: string;
  sceneTreatment: string;
  negativeRules: readonly string[];
  priority: number;
}

const SUBJECT_LOCK = '锁定产品图中的真实商品外观、比例、颜色、材质和结构。';
const TREATMENT: Readonly<Record<OutputKind, { scene: string; negative: readonly string[] }>> = {
  main: {
    scene: '简洁棚拍或克制商业空间背景，光线均匀，边缘清晰。',
    negative: ['不要复刻原图背景', '不要把配件或道具当主体', '不要添加促销标签'],
  },
  detail: {
    scene: '真实使用环境或干净详情页版式，信息层级清楚。',
    negative: ['不要改变商品结构', '不要堆满文字', '不要夸大功效', '不要把道具当主体'],
  },
  sku: {
    scene: '统一版式的干净规格展示背景。',
    negative: ['不要改变商品结构', '不要混淆不同规格', '不要添加促销标签'],
  },
  whiteBackground: {
    scene: '纯白背景，无场景道具。',
    negative: ['不要添加任何文字', '不要添加场景道具', '不要复杂阴影', '不要改变商品结构'],
  },
};

type RecipeRow = [recipeId: string, title: string, businessGoal: string, visualTask: string, textPolicy: string];

const RECIPE_ROWS: Readonly<Record<OutputKind, readonly RecipeRow[]>> = {
  main: [
    [
      'main-shelf-hero',
      '标准货架主图',
      '首屏识别商品品类和完整主体',
      '用干净商业构图完整呈现商品，主体占比高，减少无关道具。',
      '主图默认无文字。',
    ],
    [
      'main-click-cover',
      '强点击封面图',
      '在信息流或搜索结果中提高停留和点击',
      '用更强对比、更明确主体占比和更直接的场景价值做封面，但不牺牲商品真实性。',
      '主图默认无文字，必要时只预留留白区域。',
    ],
    [
      'main-difference-benefit',
      '差异卖点主图',
      '让用户快速理解一个最强购买理由',
      '只表达一个核心卖点，用景别、角度或局部构图强化差异。',
      '主图默认无文字，必要时只预留留白不生成文字。',
    ],
    [
      'main-lifestyle-scene',
      '场景使用主图',
      '建立真实使用联想并提升点击',
      '把商品放入目标人群能理解的真实场景，加入手部、局部人物或真实使用动作，突出谁在什么地方如何使用商品。',
      '主图默认无文字。',
    ],
    [
      'main-multi-angle',
      '多角度主图',
      '让用户快速确认商品外观和结构',
      '用多角度、拼图或连续机位呈现商品正侧背或关键外观。',
      '主图默认无文字。',
    ],
    [
      'main-size-scale',
      '尺寸比例主图',
      '让用户快速理解商品大小、容量或空间占用',
      '用空间关系、人体比例、桌面/房间/手持等合理参照呈现真实尺寸感。',
      '主图默认无文字；如果必须出现，只允许规格短标签。',
    ],
    [
      'main-material-detail',
      '材质细节主图',
      '强化质感、做工或关键结构',
      '用半近景或局部视角展示材质、工艺、结构或触感。',
      '主图默认无文字。',
    ],
    [
      'main-bundle-spec',
      '组合规格主图',
      '说明套装关系、版本或规格选择',
      '展示组合、尺寸、颜色或版本差异，降低误解。',
      '如必须出现文字，只允许规格/版本短标签。',
    ],
    [
      'main-sku-choice',
      'SKU 选择主图',
      '帮助用户快速识别颜色、规格或版本差异',
      '用同一版式展示可选 SKU，突出差异点而不影响主商品识别。',
      '只允许颜色、版本、规格短标签。',
    ],
    [
      'main-seasonal-campaign',
      '节日活动主图',
      '服务节日、活动、上新或促销节点的点击',
      '在不改变商品主体的前提下加入轻量节日或活动氛围，突出购买时机。',
      '主图默认无文字；如出现文字只允许短活动氛围词。',
    ],
    [
      'main-audience-positioning',
      '人群定位主图',
      '让目标人群快速判断这个商品适合自己',
      '通过使用环境、人物局部状态、手部动作或分享动作暗示目标购买人群和购买理由。',
      '主图默认无文字。',
    ],
  ],
  detail: [
    [
      'detail-scene-open',
      '场景开场',
      '让用户先知道商品适合什么使用场景',
      '用一个完整场景承接主图，加入手部、局部人物、分享或准备使用的动作，建立使用想象。',
      '可用商品化短标题，不得出现流程标签。',
    ],
    [
      'detail-pain',
      '痛点解释',
      '解释用户为什么需要这个商品',
      '用人物真实使用前后的需求、手部动作、场景对比或局部细节说明一个购买痛点。',
      '可用一个痛点短句和最多两个短标签。',
    ],
    [
      'detail-solution',
      '解决方案',
      '说明商品如何解决关键问题',
      '用结构化画面解释一个核心功能或利益点。',
      '可用功能/卖点短语。',
    ],
    [
      'detail-material-proof',
      '材质工艺证明',
      '证明商品为什么值得买',
      '展示材质、工艺、结构、细节或做工证据。',
      '可用材质/工艺短标签。',
    ],
    [
      'detail-experience',
      '使用体验',
      '让用户看到买回去后的使用状态',
      '通过手拿、试用、食用、办公、穿搭、收纳、分享等真实动作表现舒适、省心、效率、便利或氛围提升。',
      '可用体验类短句。',
    ],
    [
      'detail-scenario-grid',
      '适用场景',
      '让用户理解商品可覆盖的多个使用场景',
      '用 2-4 个清晰场景或分区展示不同人群在不同场所使用、分享或选择商品的价值。',
      '可用场景短标签。',
    ],
    [
      'detail-audience',
      '适用人群',
      '解释不同人群为什么会购买',
      '用学生、上班族、家庭用户、户外用户、宝妈或其他目标人群的真实使用状态表达购买理由。',
      '可用人群或需求短标签。',
    ],
    [
      'detail-sku-spec',
      '规格/SKU',
      '降低选择和下单成本',
      '清楚说明尺寸、颜色、版本、容量或套装差异。',
      '只允许规格、颜色、版本、尺寸标签。',
    ],
    [
      'detail-brand-story',
      '品牌故事',
      '传达品牌理念或产品设计来源',
      '用品牌气质、设计理念或使用价值建立情感认同。',
      '可用品牌理念短句，不写空泛口号。',
    ],
    [
      'detail-comparison',
      '效果对比',
      '让用户直观看到使用前后或方案差异',
      '用左右对比、场景对比或局部对比表达一个明确差异。',
      '只允许简短对比标签。',
    ],
    [
      'detail-spec-table',
      '参数说明',
      '集中说明重要参数和购买信息',
      '用清晰版式展示关键尺寸、规格、材质或容量。',
      '只允许参数、规格、材质类短文字。',
    ],
    [
      'detail-process',
      '工艺制作',
      '增强做工可信度和价格理由',
      '展示制作步骤、工艺细节或结构加工证据。',
      '可用工艺步骤短标签。',
    ],
    [
      'detail-accessory',
      '配件清单',
      '明确用户收到什么，减少售后疑问',
      '用平铺或清单式构图展示主商品、配件、赠品或包装内容。',
      '只允许配件名称或版本标签。',
    ],
    [
      'detail-ingredient',
      '成分材质',
      '解释配方、材质或构成，降低理解成本',
      '展示商品成分、材质层次或核心构成。',
      '只允许成分/材质短标签。',
    ],
    [
      'detail-trust',
      '信任保障',
      '降低售后、质量或购买顾虑',
      '呈现包装、质检、服务或可信购买理由。',
      '可用真实保障短语，禁止绝对承诺。',
    ],
    [
      'detail-usage-advice',
      '使用建议',
      '告诉用户正确使用、搭配或维护方式',
      '用场景或步骤说明商品适合怎样使用。',
      '可用使用建议短语，不写复杂说明。',
    ],
    [
      'detail-faq',
      'FAQ 答疑',
      '提前解决用户下单前的常见顾虑',
      '用问答式或要点式视觉回应 1-3 个真实购买疑问。',
      '只允许短问答或短标签。',
    ],
    [
      'detail-closing',
      '转化收束',
      '总结购买理由，推动下单',
      '把场景、卖点和信任收束为一个明确购买理由。',
      '可用购买理由短句，不写价格承诺。',
    ],
  ],
  sku: [
    [
      'sku-selection',
      'SKU 选择',
      '帮助用户理解规格、颜色、套装或版本差异',
      '用清晰版式展示可选项。',
      '只允许规格、颜色、版本标签。',
    ],
  ],
  whiteBackground: [
    ['white-compliance', '白底合规图', '满足平台审核和搜索基础素材', '纯白背景完整展示商品主体。', '不添加任何文字。'],
  ],
};

function libraryFor(kind: OutputKind): LibraryRecipe[] {
  const rows = RECIPE_ROWS[kind];
  return rows.map(([recipeId, title, businessGoal, visualTask, textPolicy], position) => ({
    recipeId,
    outputType: kind,
    title,
    businessGoal,
    visualTask,
    textPolicy,
    subjectTreatment: SUBJECT_LOCK,
    sceneTreatment: TREATMENT[kind].scene,
    negativeRules: TREATMENT[kind].negative,
    // Library order is the priority order within a kind.
    priority: 100 - position * 2,
  }));
}

export const RECIPE_LIBRARY: Readonly<Record<OutputKind, readonly LibraryRecipe[]>> = {
  main: libraryFor('main'),
  detail: libraryFor('detail'),
  sku: libraryFor('sku'),
  whiteBackground: libraryFor('whiteBackground'),
};

const RECIPE_BY_ID = new Map(
  Object.values(RECIPE_LIBRARY).flatMap((list) => list.map((recipe) => [recipe.recipeId, recipe] as const)),
);

export function findLibraryRecipe(recipeId: string): LibraryRecipe | undefined {
  return RECIPE_BY_ID.get(recipeId);
}

/** The library recipe of a kind at a position; past the end, the last one. */
export function libraryRecipeAt(kind: OutputKind, index: number): LibraryRecipe {
  const list = RECIPE_LIBRARY[kind];
  return list[Math.min(Math.max(0, index), list.length - 1)];
}

// ---------------------------------------------------------------------------------------------------------
// Detail overrides and scene defaults

export interface SceneFields {
  scene: string;
  composition: string;
  keyElements: readonly string[];
  visualFocus: string;
}

export interface DetailOverride extends SceneFields {
  visualTaskPrefix: string;
}

export const DETAIL_OVERRIDES: Readonly<Record<string, DetailOverride>> = {
  'detail-scene-open': {
    scene: '下午茶桌、办公休息区或家庭茶几中的完整真实使用环境',
    composition: '中远景或中景，商品和环境关系清楚，商品占画面约55%-65%，保留生活/工作动线',
    keyElements: ['商品主体', '真实环境', '使用前动作', '空间关系', '自然光'],
    visualFocus: '让用户看到商品适合日常零食、下午茶或休息补给场景',
    visualTaskPrefix: '用一个完整生活场景建立食用联想，画面轻松自然。',
  },
  'detail-pain': {
    scene: '一个具体问题正在发生的使用现场，例如不方便、选择困难、空间杂乱、口感需求或效率问题',
    composition: '问题画面和商品解决方案形成前后或左右关系，商品占画面约50%-60%',
    keyElements: ['真实痛点', '商品主体', '使用动作', '问题证据', '解决线索'],
    visualFocus: '让用户看到自己为什么需要这个商品',
    visualTaskPrefix: '围绕一个真实购买需求展开画面，例如随手补给、分享方便或口感期待。',
  },
  'detail-solution': {
    scene: '商品正在解决问题的核心使用场景',
    composition: '商品占画面约65%-75%，使用动作或局部放大直接指向一个核心功能',
    keyElements: ['商品主体', '核心功能', '使用动作', '结果状态', '卖点证据'],
    visualFocus: '让用户理解商品如何解决上一张提出的问题',
    visualTaskPrefix: '用商品和使用动作呈现一个清楚的解决画面。',
  },
  'detail-material-proof': {
    scene: '材质、结构或工艺的近景证明场景',
    composition: '近景或微距，商品局部占画面约70%-85%，背景尽量弱化',
    keyElements: ['材质纹理', '结构细节', '边缘做工', '真实光影', '商品局部'],
    visualFocus: '突出材质、结构、切面或做工证据',
    visualTaskPrefix: '镜头靠近商品细节，用局部证据增强质感。',
  },
  'detail-experience': {
    scene: '用户已经开始使用或消费商品后的真实状态',
    composition: '中景或近景，人物手部/局部动作和商品同时清楚，商品占画面约50%-65%',
    keyElements: ['商品主体', '使用动作', '表情或手部状态', '体验结果', '生活细节'],
    visualFocus: '让用户看到买回去后的实际体验',
    visualTaskPrefix: '表现用户正在拿取、分享、食用或使用后的真实状态。',
  },
  'detail-scenario-grid': {
    scene: '两到三个不同使用场所的分区场景，例如办公室、宿舍、家庭',
    composition: '分区式详情页画面，每个分区空间明显不同，商品在每个场景中占画面约35%-45%',
    keyElements: ['不同场所', '同一商品', '场景差异', '使用动作', '短场景标签'],
    visualFocus: '证明商品能覆盖哪些使用场所',
    visualTaskPrefix: '用清晰分区展示不同使用场所和商品出现方式。',
  },
  'detail-audience': {
    scene: '同一类商品在不同目标人群生活状态中的使用瞬间',
    composition: '人群分区或连续生活片段，人物局部动作更明确，商品保持共同视觉中心',
    keyElements: ['目标人群', '局部人物', '使用动作', '购买理由', '商品主体'],
    visualFocus: '说明不同人群各自的购买理由',
    visualTaskPrefix: '用不同目标人群的动作和短标签表达各自购买理由。',
  },
  'detail-sku-spec': {
    scene: '规格、尺寸、容量、颜色或版本选择的清晰信息版式',
    composition: '商品和规格信息分区明确，商品占画面约55%-65%，参数文字区域克制',
    keyElements: ['规格差异', '版本选项', '商品主体', '尺寸参照', '短标签'],
    visualFocus: '降低用户选择成本',
    visualTaskPrefix: '用清楚的信息分区展示规格、版本或选择信息。',
  },
  'detail-trust': {
    scene: '包装、质检、售后或可信购买理由的详情页说明场景',
    composition: '商品、包装或服务承诺分区展示，版式干净，避免密集文字',
    keyElements: ['商品主体', '包装细节', '质检感', '服务保障', '可信证据'],
    visualFocus: '降低下单顾虑',
    visualTaskPrefix: '用包装、质检感、服务标签或可信细节降低下单顾虑。',
  },
  'detail-closing': {
    scene: '收束型购买理由画面，商品回到视觉中心',
    composition: '商品占画面约65%-75%，背景简洁，留出一句购买理由的视觉空间',
    keyElements: ['商品主体', '核心利益', '适用场景暗示', '信任感', '收束画面'],
    visualFocus: '把前面场景、卖点和信任收束成下单理由',
    visualTaskPrefix: '用简洁画面收束核心购买理由，商品回到视觉中心。',
  },
};

export type SceneDefaultCase =
  | 'use-food'
  | 'use-office'
  | 'use-clothes'
  | 'use-other'
  | 'whiteBackground'
  | 'sku'
  | 'food'
  | 'office'
  | 'clothes'
  | 'detail'
  | 'other';

export const SCENE_DEFAULTS: Readonly<Record<SceneDefaultCase, SceneFields>> = {
  'use-food': {
    scene: '办公室下午茶、学生宿舍桌或家庭茶几的真实零食分享场景',
    composition: '商品占画面约55%-65%，45度微俯视，手部拿取或分享动作位于画面边缘，商品包装和食物主体清晰',
    keyElements: ['商品主体', '手部拿取动作', '下午茶饮品', '分享桌面', '切面口感'],
    visualFocus: '让用户看到商品被真实拿取、分享和食用的生活化场景',
  },
  'use-office': {
    scene: '有人正在办公、会议或居家办公的真实空间',
    composition: '商品占画面约60%-70%，人物局部或使用动作在画面边缘，45度或平视视角展示商品和空间关系',
    keyElements: ['商品主体', '人物使用动作', '办公场景', '桌面物品', '空间关系'],
    visualFocus: '让用户看到商品在真实办公或居家场景中的使用价值',
  },
  'use-clothes': {
    scene: '通勤、户外或室内穿搭使用场景',
    composition: '商品或上身效果占画面约65%-75%，平视或轻微低角度，人物动作自然，背景干净不抢主体',
    keyElements: ['商品主体', '人物穿搭状态', '使用动作', '面料细节', '自然光'],
    visualFocus: '让用户看到商品被真实穿着、携带或使用后的效果',
  },
  'use-other': {
    scene: '目标用户正在使用、拿取、分享或选择商品的真实生活场景',
    composition: '商品占画面约60%-70%，人物局部动作作为辅助，商品主体清晰居中或三分法构图',
    keyElements: ['商品主体', '手部或局部人物', '使用动作', '真实场景', '卖点证据'],
    visualFocus: '让用户理解谁会在什么场景下使用这个商品',
  },
  whiteBackground: {
    scene: '纯白背景商品棚拍场景',
    composition: '商品居中完整展示，占画面约75%，正面或45度视角，边缘清晰',
    keyElements: ['商品完整主体', '纯白背景', '清晰轮廓', '真实比例'],
    visualFocus: '平台合规、主体完整和轮廓识别',
  },
  sku: {
    scene: '干净电商规格展示版式',
    composition: '同屏排列多个规格或版本，商品占画面约65%，信息区留白清楚',
    keyElements: ['商品主体', '规格差异', '颜色版本', '清晰标签'],
    visualFocus: '让用户快速理解可选规格和版本差异',
  },
  food: {
    scene: '明亮家庭餐桌或下午茶场景',
    composition: '商品居中偏下，占画面约70%，45度微俯视，背景有浅色餐桌和柔和自然光',
    keyElements: ['商品主体', '切面纹理', '浅色餐桌', '饮品杯', '柔和自然光'],
    visualFocus: '突出可食欲、切面层次和真实口感联想',
  },
  office: {
    scene: '现代办公室或居家办公空间',
    composition: '商品占画面约65%-75%，45度侧前方视角，背景包含克制办公陈设',
    keyElements: ['商品主体', '空间关系', '材质细节', '办公道具', '柔和商业光'],
    visualFocus: '突出空间适配、材质质感和成套使用价值',
  },
  clothes: {
    scene: '通勤、户外或室内穿搭场景',
    composition: '商品或上身效果占画面约70%，平视或轻微低角度，背景干净不抢主体',
    keyElements: ['商品主体', '上身轮廓', '面料细节', '使用场景', '自然光'],
    visualFocus: '突出版型、面料质感和真实穿搭效果',
  },
  detail: {
    scene: '真实电商详情页使用场景',
    composition: '商品占画面约60%-70%，可用局部放大、分区或对比构图，信息层级清楚',
    keyElements: ['商品主体', '使用场景', '卖点证据', '局部细节', '短标签区域'],
    visualFocus: '把本模块的购买理由转化为用户一眼能看懂的画面证据',
  },
  other: {
    scene: '干净商业摄影场景',
    composition: '商品居中或三分法构图，占画面约70%，45度视角，背景克制留白',
    keyElements: ['商品完整主体', '真实材质纹理', '干净背景', '柔和商业光'],
    visualFocus: '第一眼识别商品主体、品类和核心卖点',
  },
};

const USE_TYPE =
  /lifestyle|audience|pain|experience|scenario|scene-open|use-scene|人群|适用|使用|场景|痛点|体验|开场|分享|消费/i;
const FOOD = /food|snack|食品|零食|餐|沙琪玛|甜点|糕点/i;
const OFFICE = /office|desk|chair|家具|办公|桌|椅|沙发|柜/i;
const CLOTHES = /clothes|wear|服|鞋|包|面料|穿/i;
const SKU_ID = /sku|spec|size|bundle|series|selection/i;

/** Which scene-default line applies to a recipe: the first matching case of the table. */
export function sceneDefaultCase(input: { outputType: OutputKind; recipeId: string; title: string }): SceneDefaultCase {
  const library = findLibraryRecipe(input.recipeId);
  const libraryTask = library?.visualTask ?? '';
  const useType = USE_TYPE.test(`${input.recipeId} ${input.title} ${libraryTask}`);
  const topic = `${input.title} ${libraryTask}`;
  const food = FOOD.test(topic);
  const office = OFFICE.test(topic);
  const clothes = CLOTHES.test(topic);
  if (useType && food) return 'use-food';
  if (useType && office) return 'use-office';
  if (useType && clothes) return 'use-clothes';
  if (useType) return 'use-other';
  if (input.outputType === 'whiteBackground') return 'whiteBackground';
  if (input.outputType === 'sku' || SKU_ID.test(input.recipeId)) return 'sku';
  if (food) return 'food';
  if (office) return 'office';
  if (clothes) return 'clothes';
  if (input.outputType === 'detail') return 'detail';
  return 'other';
}

// ---------------------------------------------------------------------------------------------------------
// Blueprints

export type RoleObjective = 'click' | 'conversion' | 'selection' | 'compliance';

export interface BlueprintRole {
  role: string;
  objective: RoleObjective;
  visualInstruction: string;
  mustInclude: readonly string[];
  mustAvoid: readonly string[];
}

export interface Blueprint {
  id: string;
  name: string;
  roles: Readonly<Partial<Record<OutputKind, readonly BlueprintRole[]>>>;
}

const role = (
  name: string,
  objective: RoleObjective,
  mustInclude: readonly string[] = [],
  visualInstruction = '',
): BlueprintRole => ({
  role: name,
  objective,
  visualInstruction,
  mustInclude,
  mustAvoid: [],
});

export const WHITE_BACKGROUND_ROLE: BlueprintRole = {
  role: '平台合规白底商品图',
  objective: 'compliance',
  visualInstruction: '正视图或轻微 3/4 角度，纯白背景，商品主体完整清晰，边缘干净，适合平台基础素材审核。',
  mustInclude: ['商品完整主体', '纯白背景', '真实比例', '清晰轮廓'],
  mustAvoid: ['场景道具', '促销文案', '复杂阴影', '夸张特效', '改变商品结构'],
};

const CONTENT_PLATFORMS = new Set(['抖音电商', '快手电商', '小红书', 'tiktok-shop']);

export function platformDefaultBlueprint(platform: { id: string; name: string; region: string }): Blueprint {
  let mainRoles: string[];
  if (platform.id === 'amazon') mainRoles = ['合规白底主图', '功能信息辅图', '生活方式辅图', '尺寸/比例辅图'];
  else if (CONTENT_PLATFORMS.has(platform.id))
    mainRoles = ['强点击封面图', '场景种草主图', '卖点冲击主图', '货架识别主图'];
  else mainRoles = ['平台安全主视觉', '核心卖点主图', '场景使用主图', '差异化利益主图'];
  const detailRoles: BlueprintRole[] = [
    role('需求痛点承接图', 'conversion', ['使用需求', '痛点场景', '商品出现']),
    role('解决方案说明图', 'conversion', ['商品解决方案', '核心功能', '清晰画面层级']),
    role('材质细节信任图', 'conversion', ['细节特写', '材质质感', '真实光影']),
    role('真实使用/效果图', 'conversion', ['使用动作', '商品在场', '场景可信']),
    role('规格保障决策图', 'conversion', ['规格/包装/保障', '购买安心', '清晰布局']),
  ];
  const detail = platform.region === 'Global' ? [...detailRoles.slice(1), detailRoles[0]] : detailRoles;
  return {
    id: `platform-default-${platform.id}`,
    name: `${platform.name} 保底转化结构`,
    roles: {
      main: mainRoles.map((name) => role(name, 'click')),
      detail,
      sku: [role('SKU 规格选择图', 'selection', ['SKU 差异', '统一构图', '清晰标签空间'])],
      whiteBackground: [WHITE_BACKGROUND_ROLE],
    },
  };
}

const UNIVERSAL: ReadonlyArray<[string, string]> = [
  ['benefit-impact', '卖点爆发型'],
  ['lifestyle-seeding', '场景种草型'],
  ['pain-solution', '痛点解决型'],
  ['quality-trust', '品质信任型'],
  ['comparison-choice', '对比转化型'],
  ['seasonal-gift', '节日礼品型'],
  ['function-explainer', '功能说明型'],
  ['sku-focus', 'SKU 强化型'],
  ['cross-border-clean', '跨境简洁型'],
  ['premium-brand', '高端品牌型'],
];

export const UNIVERSAL_BLUEPRINTS: readonly Blueprint[] = UNIVERSAL.map(([id, name]) => ({
  id,
  name,
  roles: {
    main: [role(`${name}主图 A`, 'click'), role(`${name}主图 B`, 'click')],
    detail: [
      role(`${name}详情 A`, 'conversion', ['转化信息', '商品证据', '清晰层级']),
      role(`${name}详情 B`, 'conversion', ['新的转化角度', '商品主体', '可信细节']),
    ],
    sku: [role(`${name}SKU 图`, 'selection', ['SKU 差异', '统一视觉', '选择信息'])],
  },
}));

// ---------------------------------------------------------------------------------------------------------
// Visual templates

export type VisualTemplateId = 'none' | 'platform' | 'minimal' | 'lifestyle' | 'festival' | 'benefit';

export interface VisualTemplate {
  id: VisualTemplateId;
  label: string;
  style: string;
  composition: string;
  background: string;
}

export const VISUAL_TEMPLATES: readonly VisualTemplate[] = [
  {
    id: 'none',
    label: '不套模板',
    style: 'natural ecommerce product image',
    composition: 'follow product reference',
    background: 'clean commercial background',
  },
  {
    id: 'platform',
    label: '平台标准',
    style: 'marketplace compliant visual',
    composition: 'clear product center composition',
    background: 'platform-safe background',
  },
  {
    id: 'minimal',
    label: '极简高级',
    style: 'minimal premium commercial photography',
    composition: 'balanced negative space',
    background: 'soft neutral background',
  },
  {
    id: 'lifestyle',
    label: '生活方式',
    style: 'lifestyle ecommerce scene',
    composition: 'product in realistic use case',
    background: 'contextual lifestyle scene',
  },
  {
    id: 'festival',
    label: '节日促销',
    style: 'seasonal promotion ecommerce visual',
    composition: 'product with festive selling point hierarchy',
    background: 'festival themed background',
  },
  {
    id: 'benefit',
    label: '卖点强化',
    style: 'conversion-focused benefit image',
    composition: 'product with readable benefit layout',
    background: 'clean marketing background',
  },
];

export function findVisualTemplate(id: unknown): VisualTemplate {
  return VISUAL_TEMPLATES.find((template) => template.id === id) ?? VISUAL_TEMPLATES[0];
}
