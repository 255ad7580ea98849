// What the calculator needs from outside the page: the save dialog, the file manager, the clipboard, a
// drawing surface and the AI call. Kept behind one small interface so the view can be tested without a host.
import { filePathToAssetUri } from '../../core/assetUri';
import { analyzeRoiWithAi, type RoiAnalysisInput } from '../../providers/providerClient';
import type { ToolHost } from '../shared/toolHost';
import type { CardCanvas } from './roiExport';

export interface RoiPorts {
  /** Saves through the native save dialog; the saved path, or nothing when the user cancelled. */
  saveDataUrl(request: {
    defaultFilename: string;
    dataUrl: string;
    extension: string;
    description: string;
  }): Promise<string | null | undefined>;
  /** True when the file manager showed the file. */
  revealPath(path: string): Promise<boolean>;
  /** Whether a host is there to reveal paths at all. */
  canReveal(): boolean;
  copyText(text: string): Promise<void>;
  createCanvas(): CardCanvas | null;
  assetUri(path: string): string;
  analyze(input: RoiAnalysisInput): Promise<string>;
}

// The asynchronous clipboard may be refused to a page without focus or permission; the older copy command
// through a hidden text area still works there.
function copyThroughSelection(text: string): boolean {
  if (typeof document === 'undefined') return false;
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.position = 'fixed';
  area.style.opacity = '0';
  document.body.appendChild(area);
  area.select();
  try {
    return document.execCommand('copy');
  } finally {
    area.remove();
  }
}

async function copyText(text: string): Promise<void> {
  const clipboard = typeof navigator === 'undefined' ? undefined : navigator.clipboard;
  if (clipboard && typeof clipboard.writeText === 'function') {
    try {
      await clipboard.writeText(text);
      return;
    } catch (error) {
      if (copyThroughSelection(text)) return;
      throw error;
    }
  }
  if (!copyThroughSelection(text)) throw new Error('当前环境不支持写入剪贴板。');
}

/** The calculator's ports over the host its window hands in. */
export function createRoiPorts(host: ToolHost): RoiPorts {
  return {
    saveDataUrl: (request) => host.saveDataUrl(request),
    revealPath: (path) => host.revealPath(path),
    canReveal: () => host.canReveal(),
    copyText,
    createCanvas: () =>
      typeof document === 'undefined' ? null : (document.createElement('canvas') as unknown as CardCanvas),
    assetUri: filePathToAssetUri,
    analyze: analyzeRoiWithAi,
  };
}
