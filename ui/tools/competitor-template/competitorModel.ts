// The competitor-template rows, their results and the stored draft (with the older single-pair document
// converted into one row).
import { filePathToAssetUri } from '../../core/assetUri';
import { DEFAULT_AGENT_SELECTION } from '../../runtime/agents';
import type { ReferenceImage } from '../shared/pipeline';

export const TEMPLATE_TOOL_ID = 'competitor-template';
export const TEMPLATE_TOOL_NAME = '竞品图套版';
export const TEMPLATE_PLATFORM_ID = 'competitor-template';
export const TEMPLATE_RATIOS: readonly string[] = ['1:1', '3:4', '4:3', '9:16', '16:9'];
export const TEMPLATE_LANGUAGE = '简体中文 / Chinese Simplified / 中国大陆';
export const LEGACY_V1_KEY = 'merx-competitor-template-draft-v1';

export type RowSlot = 'source' | 'template';

export interface TemplateReference extends ReferenceImage {
  rowId: string;
  slot: RowSlot;
}

export type ResultState = 'empty' | 'running' | 'ready' | 'failed';

export interface TemplateResult {
  id: string;
  title: string;
  state: ResultState;
  sourceUrl?: string;
  remoteUrl?: string;
  assetId?: string;
  taskId?: string;
  runId?: string;
  providerTaskId?: string;
  errorSummary?: string;
}

export interface TemplateRow {
  id: string;
  requirement: string;
  source?: TemplateReference;
  template?: TemplateReference;
  result: TemplateResult;
}

export interface TemplateDraft {
  version: 2;
  outputRatio: string;
  agentId: string;
  globalRequirement: string;
  defaultSource?: TemplateReference;
  rows: TemplateRow[];
  updatedAt: string;
}

type Uuid = () => string;
const defaultUuid: Uuid = () => crypto.randomUUID();

export const emptyResult = (position: number, uuid: Uuid = defaultUuid): TemplateResult => ({
  id: `template_result_${uuid()}`,
  title: `套版结果 ${position}`,
  state: 'empty',
});
export const emptyRow = (position: number, uuid: Uuid = defaultUuid): TemplateRow => ({
  id: `template_row_${uuid()}`,
  requirement: '',
  result: emptyResult(position, uuid),
});

export const slotName = (slot: RowSlot): string => (slot === 'source' ? '图一素材' : '图二竞品图');

/** The last eight characters of a long id, for the compact task mark. */
export const shortId = (id: string): string => (id.length > 10 ? id.slice(-8) : id);

export const isRowComplete = (row: TemplateRow): boolean => row.source !== undefined && row.template !== undefined;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  value !== null && typeof value === 'object' && !Array.isArray(value);
const str = (value: unknown): string => (typeof value === 'string' ? value : '');

function readReference(value: unknown, rowId: string, slot: RowSlot, uuid: Uuid): TemplateReference | undefined {
  if (!isRecord(value) || str(value.localPath) === '') return undefined;
  const localPath = str(value.localPath);
  const reference: TemplateReference = {
    id: str(value.id) || `template_ref_${uuid()}`,
    name: str(value.name) || 'image',
    mime: str(value.mime) || 'image/png',
    size: typeof value.size === 'number' && Number.isFinite(value.size) ? value.size : 0,
    localPath,
    previewUrl: localPath.startsWith('browser-session:') ? '' : filePathToAssetUri(localPath),
    rowId,
    slot,
  };
  if (/^https?:\/\//i.test(str(value.remoteUrl))) reference.remoteUrl = str(value.remoteUrl);
  if (typeof value.remoteProvider === 'string') reference.remoteProvider = value.remoteProvider;
  if (typeof value.remoteExpiresAt === 'string') reference.remoteExpiresAt = value.remoteExpiresAt;
  return reference;
}

function readResult(value: unknown, position: number, uuid: Uuid): TemplateResult {
  if (!isRecord(value) || str(value.id) === '' || str(value.title) === '') return emptyResult(position, uuid);
  const state: ResultState = value.state === 'ready' || value.state === 'failed' ? value.state : 'empty';
  const result: TemplateResult = { id: str(value.id), title: str(value.title), state };
  for (const key of ['sourceUrl', 'remoteUrl', 'assetId', 'taskId', 'runId', 'providerTaskId', 'errorSummary'] as const)
    if (typeof value[key] === 'string') result[key] = value[key];
  return result;
}

function readRows(value: unknown, uuid: Uuid): TemplateRow[] {
  const rows = (Array.isArray(value) ? value : []).filter(isRecord).map((row, index): TemplateRow => {
    const id = str(row.id) || `template_row_${uuid()}`;
    return {
      id,
      requirement: str(row.requirement),
      source: readReference(row.source, id, 'source', uuid),
      template: readReference(row.template, id, 'template', uuid),
      result: readResult(row.result, index + 1, uuid),
    };
  });
  return rows.length > 0 ? rows : [emptyRow(1, uuid)];
}

const readRatio = (value: unknown): string => (TEMPLATE_RATIOS.includes(str(value)) ? str(value) : '1:1');

/** A version 2 draft read back, or nothing. */
export function acceptTemplateDraft(document: unknown, uuid: Uuid = defaultUuid): TemplateDraft | null {
  if (!isRecord(document) || document.version !== 2) return null;
  return {
    version: 2,
    outputRatio: readRatio(document.outputRatio),
    agentId:
      typeof document.agentId === 'string' && document.agentId !== '' ? document.agentId : DEFAULT_AGENT_SELECTION,
    globalRequirement: str(document.globalRequirement),
    defaultSource: readReference(document.defaultSource, 'default-source', 'source', uuid),
    rows: readRows(document.rows, uuid),
    updatedAt: str(document.updatedAt),
  };
}

/** The older single-pair document as one row. */
export function convertV1Draft(document: unknown, uuid: Uuid = defaultUuid): TemplateDraft | null {
  if (!isRecord(document)) return null;
  const references = Array.isArray(document.references) ? document.references.filter(isRecord) : [];
  const rowId = `template_row_${uuid()}`;
  const sourceValue = references.find((item) => item.slot === 'source-product');
  const templateValue = references.find((item) => item.slot === 'competitor-template');
  const source = readReference(sourceValue, rowId, 'source', uuid);
  const results = Array.isArray(document.results) ? document.results : [];
  const requirement = str(document.extraPrompt);
  return {
    version: 2,
    outputRatio: readRatio(document.outputRatio),
    agentId: DEFAULT_AGENT_SELECTION,
    globalRequirement: requirement,
    defaultSource: source ? { ...source, rowId: 'default-source' } : undefined,
    rows: [
      {
        id: rowId,
        requirement,
        source,
        template: readReference(templateValue, rowId, 'template', uuid),
        result: readResult(results[0], 1, uuid),
      },
    ],
    updatedAt: str(document.updatedAt),
  };
}

const stored = (reference: TemplateReference | undefined): TemplateReference | undefined => {
  if (!reference) return undefined;
  const { file: _file, ...rest } = reference;
  return { ...rest, previewUrl: '' };
};

export function templateDraftDocument(
  draft: Omit<TemplateDraft, 'version' | 'updatedAt'>,
  now: Date = new Date(),
): TemplateDraft {
  return {
    ...draft,
    version: 2,
    defaultSource: stored(draft.defaultSource),
    rows: draft.rows.map((row) => ({ ...row, source: stored(row.source), template: stored(row.template) })),
    updatedAt: now.toISOString(),
  };
}
