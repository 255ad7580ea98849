// Every calculation kept: once the user has stopped editing for two seconds, the current single or multi SKU
// calculation is written to the history (see roiAutosave.ts for when a record is added, updated or left alone).
// Switching marketplace or mode, or applying a record, shows a calculation the user did not type; that is not
// saved until it is edited.
import { useEffect, useLayoutEffect, useRef } from 'react';
import type { RoiHistoryRecord } from '../../runtime/records';
import {
  AUTO_ORIGIN,
  AUTOSAVE_DELAY_MS,
  autosaveStep,
  inputSignature,
  keepable,
  productKey,
  storedProductName,
  type Calculation,
} from './roiAutosave';
import { buildRoiHistoryRecord, readHistoryRecord, toolRunFromHistory } from './roiHistory';
import { plainLog, type RoiSession } from './roiSession';
import { summarizeSkuValues } from './skuRows';
import type { RoiAgent } from './useRoiAgent';
import type { RoiCalculation } from './useRoiCalculation';

export function useRoiAutosave(
  session: RoiSession,
  providers: Pick<RoiAgent, 'shownProvider' | 'providerName'>,
  figures: RoiCalculation,
) {
  const { work, platform } = session;
  const multi = work.mode === 'multi';
  const signature = `${work.productName.trim()}\n${multi ? inputSignature('multi', work.rows) : inputSignature('single', work.values)}`;
  // A change of any of these replaces what is shown without the user typing it.
  const scene = JSON.stringify([work.mode, platform.id, multi ? work.activeMultiId : work.activeId]);

  const latest = useRef<Snapshot>({ session, providers, figures });
  useLayoutEffect(() => {
    latest.current = { session, providers, figures };
  });
  // The record this sitting keeps for each product.
  const kept = useRef(new Map<string, string>());
  const baseline = useRef<{ scene: string; signature: string; edited: boolean } | null>(null);
  // The calculation waiting for its pause; written at once when the scene changes or the tool closes.
  const pending = useRef<Snapshot | null>(null);
  const flush = () => {
    const snapshot = pending.current;
    pending.current = null;
    if (snapshot) saveCalculation(snapshot, latest.current.session.context.roiHistory, kept.current);
  };

  useEffect(() => {
    const held = baseline.current;
    if (held === null || held.scene !== scene) {
      flush();
      baseline.current = { scene, signature, edited: false };
      return undefined;
    }
    if (!held.edited && held.signature === signature) return undefined;
    held.edited = true;
    pending.current = latest.current;
    const timer = setTimeout(flush, AUTOSAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [scene, signature]);
  useEffect(() => () => flush(), []);
}

interface Snapshot {
  session: RoiSession;
  providers: Pick<RoiAgent, 'shownProvider' | 'providerName'>;
  figures: RoiCalculation;
}

function saveCalculation(
  { session, providers, figures }: Snapshot,
  history: readonly RoiHistoryRecord[],
  kept: Map<string, string>,
): void {
  const { context, work, platform, providerId, log } = session;
  const mode = work.mode;
  const multi = mode === 'multi';
  if (!keepable(mode, { values: work.values, issueCount: figures.issues.length }, figures.computed)) return;
  const calculation: Calculation = {
    mode,
    platformId: platform.id,
    productName: storedProductName(work.productName, mode),
    signature: multi ? inputSignature('multi', work.rows) : inputSignature('single', work.values),
  };
  const key = productKey(calculation);
  const views = history.map(readHistoryRecord);
  const step = autosaveStep(calculation, views, kept.get(key));
  if (step.kind === 'unchanged') return;
  const record = buildRoiHistoryRecord({
    mode,
    productName: work.productName,
    platform,
    provider: providers.shownProvider
      ? { id: providers.shownProvider.id, name: providers.shownProvider.name }
      : { id: providerId, name: providers.providerName },
    template: figures.template,
    inputValues: multi ? summarizeSkuValues(figures.aggregate, figures.computed) : work.values,
    result: multi ? figures.aggregate : figures.result,
    aiAnalysis: '',
    skuRows: multi ? work.rows : undefined,
    batchRows: multi ? figures.computed : undefined,
    origin: AUTO_ORIGIN,
    ...(step.kind === 'update' ? { id: step.view.id } : {}),
  });
  if (step.kind === 'update' && step.view.createdAt) record.createdAt = step.view.createdAt;
  kept.set(key, record.id);
  context.saveRoiHistory(record);
  context.saveToolRun(toolRunFromHistory(record));
  // A new record is logged once; the updates that follow it while the user keeps editing are not.
  if (step.kind === 'create') {
    log([
      plainLog('info', 'storage', 'ROI 历史记录', 'roi.history.autosaved', 'ROI 测算已自动保存到历史记录', {
        historyId: record.id,
        productName: record.productName,
        mode,
        ...(multi ? { skuCount: work.rows.length } : {}),
      }),
    ]);
  }
}
