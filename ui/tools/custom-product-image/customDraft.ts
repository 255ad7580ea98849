// The custom-product draft: both flows' inputs and results, stored after every change and read back leniently.
import { filePathToAssetUri } from '../../core/assetUri';
import type { ReferenceImage } from '../shared/pipeline';
import {
  CUSTOMIZATION_TYPES,
  viewSlots,
  type CustomMode,
  type CustomSlot,
  type CustomizationType,
  type ReferenceKind,
} from './customModel';

export type KindReference = ReferenceImage & { kind: ReferenceKind };

export interface CustomDraft {
  version: 1;
  mode: CustomMode;
  references: KindReference[];
  printProductName: string;
  printPreview: CustomSlot | null;
  printHighRes: CustomSlot | null;
  printBackgroundResults: CustomSlot[];
  printPeopleResults: CustomSlot[];
  basicProductName: string;
  customizationType: CustomizationType;
  requirement: string;
  patternExtraction: CustomSlot | null;
  basicResults: CustomSlot[];
  selectedResultId: string;
  backgroundResults: CustomSlot[];
  peopleResults: CustomSlot[];
  updatedAt: string;
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const str = (value: unknown): string => (typeof value === 'string' ? value : '');
const KINDS: readonly ReferenceKind[] = ['print-product', 'basic-product', 'pattern'];

export function readSlot(value: unknown): CustomSlot | null {
  if (!isRecord(value) || str(value.id) === '' || str(value.title) === '') return null;
  const slot: CustomSlot = {
    id: str(value.id),
    title: str(value.title),
    state: value.state === 'ready' || value.state === 'failed' ? value.state : 'empty',
  };
  for (const key of ['sourceUrl', 'remoteUrl', 'assetId', 'providerTaskId', 'errorSummary', 'filePath'] as const)
    if (typeof value[key] === 'string') slot[key] = value[key];
  return slot;
}
const readSlots = (value: unknown): CustomSlot[] =>
  Array.isArray(value) ? value.map(readSlot).filter((slot): slot is CustomSlot => slot !== null) : [];

function readReference(value: unknown): KindReference | undefined {
  if (!isRecord(value) || str(value.localPath) === '' || !KINDS.includes(value.kind as ReferenceKind)) return undefined;
  const localPath = str(value.localPath);
  const reference: KindReference = {
    id: str(value.id) || `ref_${crypto.randomUUID()}`,
    kind: value.kind as ReferenceKind,
    name: str(value.name) || 'image',
    mime: str(value.mime) || 'image/png',
    size: typeof value.size === 'number' ? value.size : 0,
    localPath,
    previewUrl: localPath.startsWith('browser-session:') ? '' : filePathToAssetUri(localPath),
  };
  if (/^https?:\/\//i.test(str(value.remoteUrl))) reference.remoteUrl = str(value.remoteUrl);
  if (typeof value.remoteProvider === 'string') reference.remoteProvider = value.remoteProvider;
  if (typeof value.remoteExpiresAt === 'string') reference.remoteExpiresAt = value.remoteExpiresAt;
  return reference;
}

export function acceptCustomDraft(document: unknown): CustomDraft | null {
  if (!isRecord(document) || document.version !== 1) return null;
  const basic = readSlots(document.basicResults);
  return {
    version: 1,
    mode: document.mode === 'basic' ? 'basic' : 'print',
    references: (Array.isArray(document.references) ? document.references : [])
      .map(readReference)
      .filter((item): item is KindReference => item !== undefined),
    printProductName: str(document.printProductName),
    printPreview: readSlot(document.printPreview),
    printHighRes: readSlot(document.printHighRes),
    printBackgroundResults: readSlots(document.printBackgroundResults),
    printPeopleResults: readSlots(document.printPeopleResults),
    basicProductName: str(document.basicProductName),
    customizationType: CUSTOMIZATION_TYPES.some((item) => item.id === document.customizationType)
      ? (document.customizationType as CustomizationType)
      : 'logo',
    requirement: str(document.requirement),
    patternExtraction: readSlot(document.patternExtraction),
    basicResults: basic.length > 0 ? basic : viewSlots(),
    selectedResultId: str(document.selectedResultId),
    backgroundResults: readSlots(document.backgroundResults),
    peopleResults: readSlots(document.peopleResults),
    updatedAt: str(document.updatedAt),
  };
}

export function customDraftDocument(
  draft: Omit<CustomDraft, 'version' | 'updatedAt'>,
  now: Date = new Date(),
): CustomDraft {
  return {
    ...draft,
    version: 1,
    references: draft.references.map((reference) => {
      const { file: _file, ...rest } = reference;
      return { ...rest, previewUrl: '' };
    }),
    updatedAt: now.toISOString(),
  };
}
