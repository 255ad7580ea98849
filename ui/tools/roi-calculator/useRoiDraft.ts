// The form's draft: taken up when the workbench opens on its marketplace or comes back to it, written as the
// user edits, and discarded on reset.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { LogEntry } from '../../core/logEntries';
import type { PlatformProfile } from '../../core/platformProfiles';
import { clearToolDraft, readToolDraft, writeToolDraft } from '../shared/drafts';
import { acceptRoiDraft, ROI_DRAFT_CONFIG, type RoiDraft } from './roiDraft';
import { draftFromWork, freshWork, LOG_TOOL_NAME, plainLog, workFromDraft, type Work } from './roiSession';

export const RESTORED_NOTICE = '已恢复上次未完成测算';
const DRAFT_WRITE_MS = 250;

export function useRoiDraft(platform: PlatformProfile, providerId: string, log: (entries: LogEntry[]) => void) {
  // The stored draft belongs to one marketplace: it is taken up when the workbench opens on that marketplace,
  // or when the user comes back to it, and is not overwritten until something is actually changed.
  const readDraftFor = (target: PlatformProfile) =>
    readToolDraft(ROI_DRAFT_CONFIG, (document) => acceptRoiDraft(document, target, providerId)).draft;
  const [opening] = useState(() => {
    const draft = readDraftFor(platform);
    return { draft, work: draft ? workFromDraft(draft) : freshWork(platform) };
  });
  const [work, setWork] = useState<Work>(opening.work);
  const [restoredDraft, setRestoredDraft] = useState<RoiDraft | undefined>(opening.draft);

  // A platform chosen here or elsewhere (shell, another window) starts the workbench over for its fees,
  // unless the stored draft was made on that platform.
  let restoredNow = false;
  if (work.platformId !== platform.id) {
    const draft = readDraftFor(platform);
    if (draft) {
      setWork(workFromDraft(draft));
      setRestoredDraft(draft);
      restoredNow = true;
    } else {
      setWork((previous) => freshWork(platform, previous.productName, previous.mode));
    }
  }

  // Announced when taken up, then written on every change made after opening.
  useEffect(() => {
    if (!restoredDraft) return;
    log([
      plainLog('info', 'storage', LOG_TOOL_NAME, 'roi.draft.restored', '已恢复 ROI 本地草稿', {
        productName: restoredDraft.productName,
        updatedAt: restoredDraft.updatedAt,
        skuMode: restoredDraft.skuMode,
      }),
    ]);
  }, [restoredDraft, log]);
  const pendingDraft = useRef<RoiDraft | null>(null);
  const draftPlatform = useRef(platform.id);
  const flushDraft = useCallback(() => {
    if (pendingDraft.current) writeToolDraft(ROI_DRAFT_CONFIG, pendingDraft.current);
    pendingDraft.current = null;
  }, []);
  useEffect(() => {
    window.addEventListener('pagehide', flushDraft);
    return () => {
      window.removeEventListener('pagehide', flushDraft);
      flushDraft();
    };
  }, [flushDraft]);
  useEffect(() => {
    if (work.platformId !== platform.id || work === opening.work) return;
    // Written once typing pauses (and at once when the view goes away), so a long sheet does not
    // serialise itself on every keystroke.
    pendingDraft.current = draftFromWork(work, platform.id, providerId, new Date().toISOString());
    // A change of marketplace is written at once: the stored draft then belongs to the new marketplace
    // whatever happens next, rather than depending on how fast the user switches back.
    if (draftPlatform.current !== platform.id) {
      draftPlatform.current = platform.id;
      flushDraft();
      return undefined;
    }
    const timer = setTimeout(flushDraft, DRAFT_WRITE_MS);
    return () => clearTimeout(timer);
  }, [work, platform.id, providerId, opening.work, flushDraft]);

  const discard = useCallback(() => clearToolDraft(ROI_DRAFT_CONFIG), []);
  return { work, setWork, openedFromDraft: opening.draft !== undefined, restoredNow, discard };
}
