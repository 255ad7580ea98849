// The image-set tool's form state: restored from the draft on opening, written back on every change.
import { useEffect, useMemo, useState } from 'react';
import { readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import type { ReferenceImage, Resolution } from '../shared/pipeline';
import type { VisualTemplateId } from './catalogue';
import { LANGUAGES, acceptImageSetDraft, draftDocument, isUnusablePhoto } from './draft';
import { buildSlots, type GenerationSlot } from './mainImageModel';
import {
  defaultRecipes,
  defaultSelection,
  defaultStoryboard,
  rowsFromSelection,
  type ConfigRow,
  type ImageRecipe,
  type PlanContentModule,
  type PlanSource,
  type StoryboardSlot,
} from './planning';
import type { SuiteStrategy } from './planRequest';

export const DRAFT = toolDraftConfigs['main-image'];

export interface PlanState {
  planText: string;
  strategy: SuiteStrategy | null;
  contentModules: PlanContentModule[];
  storyboard: StoryboardSlot[];
  recipes: ImageRecipe[];
  source: PlanSource;
}

export function localPlan(selection: readonly string[], rows: readonly ConfigRow[]): PlanState {
  return {
    planText: '',
    strategy: null,
    contentModules: [],
    storyboard: defaultStoryboard(rows),
    recipes: defaultRecipes(selection, rows),
    source: 'local_default',
  };
}

/** Every member the tool keeps, from the draft when there is one, with their setters. */
export function useImageSetState(context: ToolRuntimeContext) {
  const restored = useMemo(() => readToolDraft(DRAFT, acceptImageSetDraft).draft, []);
  const platform = context.platform;
  const [language, setLanguage] = useState(restored?.language ?? LANGUAGES[0]);
  const [resolution, setResolution] = useState<Resolution>(restored?.resolution ?? '1k');
  const [template, setTemplate] = useState<VisualTemplateId>(restored?.template ?? 'none');
  const [productName, setProductName] = useState(restored?.productName ?? '');
  const [brandName, setBrandName] = useState(restored?.brandName ?? '');
  const [productBrief, setProductBrief] = useState(restored?.productBrief ?? '');
  const [photos, setPhotos] = useState<ReferenceImage[]>(restored?.productImages ?? []);
  const [selection, setSelection] = useState<string[]>(restored?.selectedModuleIds ?? defaultSelection());
  const [rows, setRows] = useState<ConfigRow[]>(
    restored?.rows ?? rowsFromSelection(defaultSelection(), [], platform.id),
  );
  const [plan, setPlan] = useState<PlanState>(() =>
    restored
      ? {
          planText: restored.generationPlanText,
          strategy: restored.suiteStrategy,
          contentModules: restored.contentModules,
          storyboard: restored.storyboard,
          recipes: restored.imageRecipes,
          source: restored.planSource,
        }
      : localPlan(defaultSelection(), rowsFromSelection(defaultSelection(), [], platform.id)),
  );
  const [slots, setSlots] = useState<GenerationSlot[]>(() =>
    buildSlots(restored?.rows ?? rowsFromSelection(defaultSelection(), [], platform.id), []),
  );
  const [notice, setNotice] = useState(() =>
    restored?.productImages.some(isUnusablePhoto) ? '已恢复上次填写内容；Web 端图片需重新选择后才能继续生成。' : '',
  );

  // The draft names a platform: the shell follows it once, on opening.
  useEffect(() => {
    if (restored?.platformId && restored.platformId !== context.platform.id) context.setPlatformId(restored.platformId);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  return {
    language,
    setLanguage,
    resolution,
    setResolution,
    template,
    setTemplate,
    productName,
    setProductName,
    brandName,
    setBrandName,
    productBrief,
    setProductBrief,
    photos,
    setPhotos,
    selection,
    setSelection,
    rows,
    setRows,
    plan,
    setPlan,
    slots,
    setSlots,
    notice,
    setNotice,
  };
}

export type ImageSetState = ReturnType<typeof useImageSetState>;

/** Writes the draft again on every change of the stored members. */
export function useImageSetDraft(context: ToolRuntimeContext, state: ImageSetState, agentId: string | undefined): void {
  const platform = context.platform;
  const { template, language, resolution, productName, brandName, productBrief, photos, rows, selection, plan } = state;
  // Every change of the stored members writes the draft again.
  useEffect(() => {
    writeToolDraft(
      DRAFT,
      draftDocument({
        platformId: platform.id,
        providerId: context.selectedProviderId,
        agentId: agentId ?? '',
        template,
        language,
        resolution,
        productName,
        brandName,
        productBrief,
        productImages: photos,
        rows,
        selectedModuleIds: selection,
        generationPlanText: plan.planText,
        suiteStrategy: plan.strategy,
        contentModules: plan.contentModules,
        storyboard: plan.storyboard,
        imageRecipes: plan.recipes,
        planSource: plan.source,
      }),
    );
  }, [
    platform.id,
    context.selectedProviderId,
    agentId,
    template,
    language,
    resolution,
    productName,
    brandName,
    productBrief,
    photos,
    rows,
    selection,
    plan,
  ]);
}
