// The prompt plan of an image-set run: one prompt unit per slot from its recipe, row size and storyboard entry,
// the provider-facing units with their prompt records, and the slots at the sizes their rows ask for.
import type { VisualTemplate } from './catalogue';
import { OUTPUT_KIND_INFO } from '../shared/outputKinds';
import type { ImagePlatform, ReferenceImage } from '../shared/pipeline';
import type { ConfigRow, ImageRecipe, StoryboardSlot } from './planning';
import { buildPromptRecord, buildPromptUnit, type PromptUnit } from './prompts';
import type { SuiteSlot, SuiteUnit } from './suiteRun';

/** What the plan reads from a run's input. */
export interface SlotPlanInput {
  rows: readonly ConfigRow[];
  recipes: readonly ImageRecipe[];
  storyboard: readonly StoryboardSlot[];
  productName: string;
  brandName: string;
  productBrief: string;
  language: string;
  platform: ImagePlatform;
  template: VisualTemplate;
}

/** The run's plan: one prompt unit per picture and the slots at the sizes their rows ask for. */
export interface SlotPlan<S extends SuiteSlot = SuiteSlot> {
  units: (PromptUnit & { slotId: string })[];
  suiteUnits: SuiteUnit[];
  promptBlueprints: Record<string, unknown>[];
  runSlots: S[];
}

/** One prompt unit per slot from its recipe, row size and storyboard entry; throws for a slot without recipe. */
export function planSlots<S extends SuiteSlot>(
  input: SlotPlanInput,
  slots: readonly S[],
  references: readonly ReferenceImage[],
): SlotPlan<S> {
  const imageUrls = remoteUrls(references);
  const units = slots.map((slot) => {
    const recipe = input.recipes.find((item) => item.outputType === slot.outputType && item.index === slot.index);
    if (!recipe) throw new Error(`${OUTPUT_KIND_INFO[slot.outputType].shortLabel} ${slot.index + 1} 缺少出图策略。`);
    const size = input.rows.find((row) => row.outputType === slot.outputType)?.size ?? slot.size;
    const storyboard = input.storyboard.find(
      (entry) => entry.outputType === slot.outputType && entry.index === slot.index,
    );
    const unit = buildPromptUnit({
      outputType: slot.outputType,
      index: slot.index,
      recipe,
      productName: input.productName,
      productBrief: input.productBrief,
      language: input.language,
      platform: input.platform,
      size,
      storyboard,
      productImageUrls: imageUrls,
    });
    return { ...unit, slotId: slot.id };
  });
  const suiteUnits: SuiteUnit[] = units.map((unit) => ({
    slotId: unit.slotId,
    id: unit.id,
    prompt: unit.prompt,
    blueprintId: unit.blueprintId,
    blueprintName: unit.blueprintName,
    recipeId: unit.recipe.recipeId,
    recipeTitle: unit.recipe.title,
    role: unit.role,
    recipe: unit.recipe,
    promptJson: buildPromptRecord({
      ...recordBase(input, imageUrls),
      outputType: unit.outputType,
      count: 1,
      size: unit.size,
      unit,
    }),
  }));
  const promptBlueprints = units.map((unit) => ({
    id: unit.id,
    outputType: unit.outputType,
    index: unit.index + 1,
    blueprintId: unit.blueprintId,
    blueprintName: unit.blueprintName,
    recipeId: unit.recipe.recipeId,
    recipeTitle: unit.recipe.title,
    role: unit.role,
    contentModules: unit.contentModules,
    storyboard: unit.storyboard,
    objective: unit.objective,
  }));
  const runSlots = slots.map((slot) => ({
    ...slot,
    size: units.find((unit) => unit.slotId === slot.id)?.size ?? slot.size,
  }));
  return { units, suiteUnits, promptBlueprints, runSlots };
}

export function remoteUrls(references: readonly ReferenceImage[]): string[] {
  return references.map((reference) => reference.remoteUrl ?? '').filter((url) => url !== '');
}

function recordBase(input: SlotPlanInput, imageUrls: readonly string[]) {
  return {
    productName: input.productName,
    brandName: input.brandName,
    productBrief: input.productBrief,
    language: input.language,
    platform: input.platform,
    template: input.template,
    productImageUrls: imageUrls,
    legacyPlanAvailable: false,
  };
}
