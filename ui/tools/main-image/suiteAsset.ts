// The gallery record of one saved picture of an image-set run.
import type { ProviderConfig } from '../../providers/catalog';
import type { AssetRecord } from '../../runtime/records';
import type { SavedAppFile } from '../shared/hostPort';
import { OUTPUT_KIND_INFO, defaultAssetTitle } from '../shared/outputKinds';
import {
  SUITE_TOOL_ID,
  SUITE_TOOL_NAME,
  type SuiteChunk,
  type SuiteRunInput,
  type SuiteSlot,
  type SuiteUnit,
} from './suiteTypes';

interface AssetInput {
  input: SuiteRunInput;
  slot: SuiteSlot;
  unit: SuiteUnit;
  chunk: SuiteChunk;
  saved: SavedAppFile;
  remoteUrl: string;
  providerTaskId: string;
  provider: ProviderConfig;
  model: string;
  cost?: number;
  id: string;
  createdAt: string;
}

export function buildSuiteAsset(args: AssetInput): AssetRecord {
  const { input, slot, unit, chunk, saved, remoteUrl, providerTaskId, provider, model } = args;
  const kindLabel = OUTPUT_KIND_INFO[slot.outputType].label;
  const asset: AssetRecord = {
    id: args.id,
    taskId: input.taskId,
    type: 'image',
    title: defaultAssetTitle(input.base.productName, slot.outputType, slot.index),
    uri: saved.uri,
    platformId: input.base.platform.id,
    toolId: SUITE_TOOL_ID,
    toolName: SUITE_TOOL_NAME,
    providerId: provider.id,
    prompt: unit.prompt,
    createdAt: args.createdAt,
    filePath: saved.filePath,
    format: saved.contentType,
    productName: input.base.productName,
    modelName: model,
    providerTaskId,
    providerTaskIds: [providerTaskId],
    remoteUrl,
    aspectRatio: slot.size,
    resolution: input.base.resolution,
    generationParams: {
      outputType: slot.outputType,
      outputTypeLabel: kindLabel,
      size: slot.size,
      resolution: input.base.resolution,
      promptUnitId: unit.id,
      blueprintId: unit.blueprintId,
      blueprintName: unit.blueprintName,
      recipeId: unit.recipeId,
      recipeTitle: unit.recipeTitle,
      groupId: chunk.id,
      slotId: slot.id,
    },
    source: 'generated',
    assetRole: 'final',
    reusable: true,
    galleryVisible: true,
    metadata: {
      runId: input.runId,
      slotId: slot.id,
      groupId: chunk.id,
      toolId: SUITE_TOOL_ID,
      toolName: SUITE_TOOL_NAME,
      outputType: slot.outputType,
      outputTypeLabel: kindLabel,
      blueprintId: unit.blueprintId,
      blueprintName: unit.blueprintName,
      recipe: unit.recipe,
      role: unit.role,
      contentModules: [],
      providerTaskId,
      promptJson: unit.promptJson,
      sourceRemoteUrl: remoteUrl,
      referenceLocalPaths: input.references.map((reference) => reference.localPath),
      referenceRemoteUrls: input.references
        .map((reference) => reference.remoteUrl)
        .filter((url): url is string => typeof url === 'string'),
    },
  };
  if (args.cost !== undefined) asset.costEstimate = args.cost;
  return asset;
}
