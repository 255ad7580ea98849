// Versioned store of each tool's unfinished inputs in the interface's local storage, with
// migration from the keys older versions used. Failures are values: a draft that cannot be read
// is absent, a write that cannot be made answers false.
import type { ToolId } from '../../core/toolRegistry';

export interface ToolDraftConfig {
  toolId: string;
  /** Defaults to "default"; no tool passes one today. */
  scope?: string;
  version: number;
  /** Older storage keys, tried in order when the versioned key holds nothing usable. */
  legacyKeys: readonly string[];
}

export interface ToolDraftRead<T> {
  draft: T | undefined;
  /** The key the draft was read from. */
  sourceKey: string | undefined;
  migrated: boolean;
}

/** The subset of the Web Storage interface the store needs. */
export type DraftStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** Turns a parsed document into the tool's normalised draft, or nothing to reject it. */
export type AcceptDraft<T> = (document: unknown) => T | null | undefined;

export const TOOL_DRAFT_PREFIX = 'merx-tool-draft';

export const toolDraftConfigs: Readonly<Record<Exclude<ToolId, 'text-to-video' | 'image-to-video'>, ToolDraftConfig>> =
  {
    'roi-calculator': { toolId: 'roi-calculator', version: 1, legacyKeys: ['merx-roi-calculator-draft'] },
    'main-image': { toolId: 'main-image', version: 1, legacyKeys: ['merx-image-suite-draft-v1'] },
    'custom-product-image': {
      toolId: 'custom-product-image',
      version: 1,
      legacyKeys: ['merx-custom-product-image-draft-v1'],
    },
    // The tool converts the still older v1 document itself.
    'competitor-template': {
      toolId: 'competitor-template',
      version: 2,
      legacyKeys: ['merx-competitor-template-draft-v2'],
    },
    'text-to-image': { toolId: 'text-to-image', version: 1, legacyKeys: ['merx-text-to-image-draft-v1'] },
  };

export function toolDraftKey(config: Pick<ToolDraftConfig, 'toolId' | 'scope' | 'version'>): string {
  const scope = (config.scope || 'default').replace(/[^A-Za-z0-9_-]/gu, '_');
  return `${TOOL_DRAFT_PREFIX}:${config.toolId}:${scope}:v${config.version}`;
}

/** The web view's local storage, or nothing where there is none (or it may not be touched). */
export function browserDraftStorage(): DraftStorage | undefined {
  try {
    return typeof globalThis.localStorage === 'undefined' ? undefined : globalThis.localStorage;
  } catch {
    return undefined;
  }
}

function readAccepted<T>(storage: DraftStorage, key: string, accept: AcceptDraft<T>): T | undefined {
  try {
    const raw = storage.getItem(key);
    if (raw === null) return undefined;
    return accept(JSON.parse(raw)) ?? undefined;
  } catch {
    // Unreadable, unparsable or refused by the tool: the same as no draft.
    return undefined;
  }
}

export function readToolDraft<T>(
  config: ToolDraftConfig,
  accept: AcceptDraft<T>,
  storage: DraftStorage | undefined = browserDraftStorage(),
): ToolDraftRead<T> {
  const none: ToolDraftRead<T> = { draft: undefined, sourceKey: undefined, migrated: false };
  if (storage === undefined) return none;
  const key = toolDraftKey(config);
  const current = readAccepted(storage, key, accept);
  if (current !== undefined) return { draft: current, sourceKey: key, migrated: false };
  for (const legacyKey of config.legacyKeys) {
    const legacy = readAccepted(storage, legacyKey, accept);
    if (legacy === undefined) continue;
    // The legacy key stays until the draft is cleared; the next read finds the versioned copy.
    writeToolDraft(config, legacy, storage);
    return { draft: legacy, sourceKey: legacyKey, migrated: true };
  }
  return none;
}

/** Stores the whole draft under the versioned key; false when it could not be stored. */
export function writeToolDraft<T>(
  config: ToolDraftConfig,
  draft: T,
  storage: DraftStorage | undefined = browserDraftStorage(),
): boolean {
  if (storage === undefined) return false;
  try {
    const text = JSON.stringify(draft);
    if (text === undefined) return false;
    storage.setItem(toolDraftKey(config), text);
    return true;
  } catch {
    return false;
  }
}

/** Removes the versioned key and every legacy key, so a cleared draft cannot return by migration. */
export function clearToolDraft(
  config: ToolDraftConfig,
  storage: DraftStorage | undefined = browserDraftStorage(),
): boolean {
  if (storage === undefined) return false;
  try {
    storage.removeItem(toolDraftKey(config));
    for (const legacyKey of config.legacyKeys) storage.removeItem(legacyKey);
    return true;
  } catch {
    return false;
  }
}
