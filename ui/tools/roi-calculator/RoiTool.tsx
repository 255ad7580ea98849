// The ROI / profit calculator: single and multi SKU workbench, the AI analysis, the history and exports.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import type { LogEntry } from '../../core/logEntries';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { AnalysisPanel } from './RoiAnalysisPanel';
import { ConfirmDialog, HistoryDetailDialog, HistoryPanel, ReaderDialog, type HistoryActions } from './RoiHistoryPanel';
import type { RoiMode } from './roiHistory';
import { createRoiPorts, type RoiPorts } from './roiPorts';
import { RoiComparePanel, useRoiCompare } from './RoiComparePanel';
import { roiToolLog, type RoiSession, type Work } from './roiSession';
import { RoiSolvePanel } from './RoiSolvePanel';
import { RoiToolbar } from './RoiToolbar';
import { SheetImportDialog, SkuSheetBar } from './RoiSheetImportDialog';
import { useRoiSheets } from './sheets/useRoiSheets';
import { useRoiAutosave } from './useRoiAutosave';
import { ModeSwitch, MultiPanel, SinglePanel } from './RoiWorkPanels';
import { useRoiAgent } from './useRoiAgent';
import { useRoiAnalysis } from './useRoiAnalysis';
import { useRoiCalculation } from './useRoiCalculation';
import { RESTORED_NOTICE, useRoiDraft } from './useRoiDraft';
import { useRoiExport } from './useRoiExport';
import { useRoiForm } from './useRoiForm';
import { useRoiHistory, useStableHistoryActions } from './useRoiHistory';
import { useRoiNotice } from './useRoiNotice';
import './roi.css';

export { INVALID_MULTI_EXPORT, INVALID_SINGLE_EXPORT } from './useRoiExport';

export function RoiTool({ context }: ToolViewProps) {
  const ports = useMemo(() => createRoiPorts(context.host), [context.host]);
  return <RoiWorkbench context={context} ports={ports} />;
}

export function RoiWorkbench({ context, ports }: ToolViewProps & { ports: RoiPorts }) {
  const platform = context.platform;
  const providerId = context.selectedProviderId;
  const contextRef = useRef(context);
  useLayoutEffect(() => {
    contextRef.current = context;
  });
  const log = useCallback((entries: LogEntry[]) => contextRef.current.log(entries), []);

  const draft = useRoiDraft(platform, providerId, log);
  const { work, setWork } = draft;
  const { notice, show, put } = useRoiNotice(draft.openedFromDraft ? RESTORED_NOTICE : '');
  if (draft.restoredNow) put(RESTORED_NOTICE);
  const [errors, setErrors] = useState<Record<RoiMode, string>>({ single: '', multi: '' });
  const figures = useRoiCalculation(platform, work);
  const providers = useRoiAgent(context);

  const session: RoiSession = {
    context,
    ports,
    platform,
    providerId,
    work,
    setWork,
    patch: (next: Partial<Work>) => setWork((previous) => ({ ...previous, ...next })),
    show,
    setError: (mode, text) => setErrors((previous) => ({ ...previous, [mode]: text })),
    log,
    toolLog: roiToolLog({
      providerId: providers.shownProvider?.id ?? providerId,
      platformId: platform.id,
      work,
      agentMeta: providers.agentMeta,
    }),
  };
  const form = useRoiForm(session, draft.discard);
  const history = useRoiHistory(session);
  const analysis = useRoiAnalysis(session, providers, figures, history);
  const exports = useRoiExport(session, providers, figures, history.viewById);
  const compare = useRoiCompare(session);
  const showCompare = () => compare.setView('compare');
  const { fileInput: sheetInput, ...sheets } = useRoiSheets(session, figures, providers);
  useRoiAutosave(session, providers, figures);

  const historyActions: HistoryActions = {
    ...history.actions,
    exportCard: exports.exportHistoryCard,
    exportReport: exports.exportHistoryReport,
  };
  const stableHistoryActions = useStableHistoryActions(historyActions);

  const analysisPanel = (mode: RoiMode) => {
    const multi = mode === 'multi';
    return (
      <AnalysisPanel
        mode={mode}
        text={multi ? work.multiAnalysis : work.analysis}
        requestedAt={multi ? work.multiRequestedAt : work.requestedAt}
        running={analysis.running}
        now={analysis.now}
        diagnosis={multi ? figures.multiDiagnosis : figures.diagnosis}
        error={errors[mode]}
        keyReady={providers.keyReady}
        agentName={providers.agentName}
        agentId={providers.agentId}
        offeredAgents={providers.offeredAgents}
        empty={multi && work.rows.length === 0}
        onAgent={providers.setAgentId}
        onRead={analysis.setReaderMode}
        onAnalyze={(target) => void analysis.requestAnalysis(target)}
        onCancel={analysis.cancelAnalysis}
      />
    );
  };
  const readerMode = analysis.readerMode;

  return (
    <div
      className="roi-tool"
      data-roi-tool=""
      data-roi-mode={work.mode}
      data-roi-view={compare.view}
      data-roi-platform={platform.id}
    >
      <RoiToolbar
        platformId={platform.id}
        layoutId={exports.layout.id}
        formatId={exports.format.id}
        exportDisabled={exports.exportDisabled}
        exportTitle={exports.exportTitle}
        notice={notice}
        onPlatform={(id) => context.setPlatformId(id)}
        onLayout={exports.setLayoutId}
        onFormat={exports.setFormatId}
        onCard={() => void exports.exportLiveCard()}
        onReport={() => void exports.exportLiveReport()}
        onReset={form.reset}
        onCopy={() => void exports.copySummary()}
      />

      {compare.view === 'compare' ? (
        <RoiComparePanel
          platform={platform}
          values={work.values}
          modeSwitch={
            <ModeSwitch
              mode={null}
              onSwitch={(mode) => {
                compare.setView('work');
                form.switchMode(mode);
              }}
              onCompare={showCompare}
            />
          }
          onOpen={compare.openOn}
          onExport={sheets.exportComparison}
          exportBusy={sheets.busy}
          exportedPath={sheets.savedPath}
          onReveal={sheets.reveal}
        />
      ) : work.mode === 'single' ? (
        <SinglePanel
          platform={platform}
          work={work}
          figures={figures}
          analysis={analysisPanel('single')}
          onProductName={form.setProductName}
          onSwitch={form.switchMode}
          onCompare={showCompare}
          onValue={form.setValue}
          solve={
            <RoiSolvePanel
              platform={platform}
              values={work.values}
              result={figures.result}
              onApplyPrice={(price) => form.setValue('price', price)}
            />
          }
        />
      ) : (
        <MultiPanel
          platform={platform}
          work={work}
          figures={figures}
          analysis={analysisPanel('multi')}
          onProductName={form.setProductName}
          onSwitch={form.switchMode}
          onCompare={showCompare}
          rowActions={form.rowActions}
          onAdd={form.addRow}
          sheetBar={<SkuSheetBar sheets={sheets} fileInput={sheetInput} rowCount={work.rows.length} />}
        />
      )}

      <HistoryPanel
        views={history.views}
        filters={history.filters}
        onFilters={history.setFilters}
        highlightedId={history.highlightedId}
        actions={stableHistoryActions}
      />

      {history.openedView ? (
        <HistoryDetailDialog
          view={history.openedView}
          onClose={history.closeOpened}
          actions={historyActions}
          onReveal={(path) => void exports.reveal(path)}
        />
      ) : null}
      {readerMode ? (
        <ReaderDialog
          mode={readerMode}
          productName={work.productName}
          platformName={platform.name}
          providerName={providers.providerName}
          requestedAt={readerMode === 'multi' ? work.multiRequestedAt : work.requestedAt}
          diagnosis={readerMode === 'multi' ? figures.multiDiagnosis : figures.diagnosis}
          analysis={readerMode === 'multi' ? work.multiAnalysis : work.analysis}
          onClose={() => analysis.setReaderMode(null)}
        />
      ) : null}
      {sheets.pending ? (
        <SheetImportDialog
          platform={platform}
          sheet={sheets.pending}
          onImport={sheets.apply}
          onCancel={sheets.cancel}
        />
      ) : null}
      {history.confirmIds ? (
        <ConfirmDialog
          message={`确认删除筛选出的 ${history.confirmIds.length} 条 ROI 历史记录？`}
          onConfirm={history.confirmBulkRemove}
          onCancel={history.cancelBulkRemove}
        />
      ) : null}
    </div>
  );
}
