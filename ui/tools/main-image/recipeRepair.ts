// The role a picture plays in its set, and the repair of recipes a model wrote too vaguely to draw.
import {
  DETAIL_OVERRIDES,
  SCENE_DEFAULTS,
  UNIVERSAL_BLUEPRINTS,
  WHITE_BACKGROUND_ROLE,
  platformDefaultBlueprint,
  sceneDefaultCase,
  type BlueprintRole,
} from './catalogue';
import { type OutputKind } from '../shared/outputKinds';
import type { ImagePlatform } from '../shared/pipeline';
import { shorten } from './planText';
import { type ImageRecipe } from './planning';

// ---------------------------------------------------------------------------------------------------------
// Blueprint roles

export function textHash(value: string): number {
  let hash = 0;
  for (let i = 0; i < value.length; i += 1) hash = (Math.imul(hash, 31) + value.charCodeAt(i)) >>> 0;
  return hash;
}

export interface PictureRole {
  blueprintId: string;
  blueprintName: string;
  role: BlueprintRole;
}

export function blueprintRoleFor(
  kind: OutputKind,
  index: number,
  platform: Pick<ImagePlatform, 'id' | 'name' | 'region'>,
): PictureRole {
  const own = platformDefaultBlueprint(platform);
  if (kind === 'whiteBackground') return { blueprintId: own.id, blueprintName: own.name, role: WHITE_BACKGROUND_ROLE };
  const roles = own.roles[kind] ?? [];
  if (index < roles.length) return { blueprintId: own.id, blueprintName: own.name, role: roles[index] };
  const universal = UNIVERSAL_BLUEPRINTS[textHash(`${platform.id}:${kind}:${index}`) % UNIVERSAL_BLUEPRINTS.length];
  const list = universal.roles[kind] ?? [];
  return { blueprintId: universal.id, blueprintName: universal.name, role: list[index % list.length] };
}

// ---------------------------------------------------------------------------------------------------------
// Concreteness repair

const STORYBOARD_WORDING: readonly RegExp[] = [
  /详情页第\d+[张屏]?/g,
  /第\d+[张屏]/g,
  /(?:分镜标题|本图角色|本屏解决|内部分镜控制)[^。；\n]*/g,
];
const DETAIL_TITLES = ['场景引入', '痛点需求', '核心卖点', '材质工艺', '使用体验', '规格选择', '信任保障', '下单理由'];

/** Internal storyboard wording taken out of text meant for the picture. */
export function removeStoryboardWording(value: string): string {
  let result = value;
  for (const pattern of STORYBOARD_WORDING) result = result.replace(pattern, '');
  for (const title of DETAIL_TITLES) result = result.split(title).join('');
  return result;
}

const BARE_PHRASES = new Set([
  '提升点击',
  '增强信任',
  '突出卖点',
  '建立氛围',
  '解释功能',
  '提升转化',
  '强化质感',
  '服务转化',
  '展示商品',
  '呈现商品',
  '符合平台',
  '吸引用户',
  '增加购买欲',
]);
const CONCRETE_WORDS =
  /场景|背景|桌|地面|空间|办公室|厨房|餐桌|户外|家庭|货架|棚拍|光|角度|镜头|近景|远景|俯视|平视|侧面|占画面|居中|留白|纹理|材质|结构|配件|包装|人物|手|标签|分区|对比|清单|参数/;

export function isConcrete(value: string): boolean {
  const cleaned = removeStoryboardWording(value).trim();
  return (
    [...cleaned].length >= 6 && !BARE_PHRASES.has(cleaned.replace(/[。.！!]+$/, '')) && CONCRETE_WORDS.test(cleaned)
  );
}

/** A model-written recipe made concrete from the scene defaults, then the fixed detail overrides. */
export function repairRecipe(recipe: ImageRecipe): ImageRecipe {
  const defaults = SCENE_DEFAULTS[sceneDefaultCase(recipe)];
  const repaired = { ...recipe };
  repaired.scene = shorten(isConcrete(recipe.scene) ? recipe.scene : defaults.scene, 160);
  repaired.composition = shorten(isConcrete(recipe.composition) ? recipe.composition : defaults.composition, 180);
  repaired.visualFocus = shorten(isConcrete(recipe.visualFocus) ? recipe.visualFocus : defaults.visualFocus, 180);
  const concreteElements = recipe.keyElements.filter((element) => removeStoryboardWording(element).trim() !== '');
  repaired.keyElements = concreteElements.length >= 3 ? concreteElements : [...defaults.keyElements];
  if (!isConcrete(recipe.visualTask)) {
    repaired.visualTask = shorten(
      `在${repaired.scene}中呈现商品；${repaired.composition}；画面可见元素包括${repaired.keyElements.join('、')}；视觉重点是${repaired.visualFocus}。`,
      520,
    );
  }
  const override = recipe.outputType === 'detail' ? DETAIL_OVERRIDES[recipe.recipeId] : undefined;
  if (override) {
    repaired.scene = override.scene;
    repaired.composition = override.composition;
    repaired.keyElements = [...override.keyElements];
    repaired.visualFocus = override.visualFocus;
    repaired.visualTask = shorten(override.visualTaskPrefix + repaired.visualTask, 620);
  }
  return repaired;
}
