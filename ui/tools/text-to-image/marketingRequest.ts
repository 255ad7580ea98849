// What a marketing-image run sends and records: the generation request per batch, with the run's prompt unit
// and the scenario as the pipeline's platform, and the run's parameters as the task and the assets keep them.
import type { GenerationRequest } from '../shared/pipeline';
import { NEGATIVE_PROMPT, findPurpose } from './marketingModel';
import type { MarketingRunInput } from './marketingRunTypes';

/** The per-request record: the run's prompt unit and the scenario as the pipeline's platform. */
export function buildMarketingRequest(
  input: Pick<
    MarketingRunInput,
    'productLabel' | 'brief' | 'language' | 'picturePrompt' | 'profile' | 'ratio' | 'resolution' | 'scenario'
  >,
  model: string,
  count: number,
  imageUrls: readonly string[],
  uuid: () => string = () => crypto.randomUUID(),
): GenerationRequest & { promptUnit: Record<string, unknown> & { id: string; prompt: string } } {
  const promptUnit = {
    id: `prompt_unit_${uuid()}`,
    outputType: 'main',
    index: 0,
    size: input.ratio,
    objective: 'click',
    role: input.scenario.label,
    prompt: input.picturePrompt,
    negativePrompt: NEGATIVE_PROMPT,
    productImageUrls: [...imageUrls],
    referenceUsage: imageUrls.length > 0 ? 'product-subject' : 'none',
  };
  return {
    model,
    productName: input.productLabel,
    brandName: '',
    category: 'marketing-image',
    sellingPoints: input.brief,
    platform: input.profile,
    language: input.language,
    outputType: 'main',
    consistencyRules: ['参考图用于商品主体、场景或风格约束，不复制无授权品牌元素。'],
    extraPrompt: input.picturePrompt,
    size: input.ratio,
    resolution: input.resolution,
    count,
    promptUnit,
  };
}

/** The run's parameters as the task, the tool run and every gallery asset record them. */
export function generationParameters(input: MarketingRunInput) {
  return {
    mode: input.mode,
    scenarioId: input.scenario.id,
    scenarioName: input.scenario.label,
    scenarioPlatformId: input.scenario.platformId,
    scenarioPlatformName: input.scenario.platformLabel,
    platformChoiceId: input.scenario.platformId,
    purposeId: input.scenario.purposeId,
    purposeName: findPurpose(input.scenario.purposeId).label,
    styleId: input.styleId,
    styleName: input.styleName,
    ratio: input.ratio,
    count: input.count,
    resolution: input.resolution,
    language: input.language,
  };
}

export type GenerationParameters = ReturnType<typeof generationParameters>;
