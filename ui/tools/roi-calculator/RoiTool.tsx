// The ROI / profit calculator: single and multi SKU workbench, the AI analysis, the history and exports.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { createStorageErrorLogEntry, normalizeLogEntry, type LogEntry, type LogLevel } from '../../core/logEntries';
import type { AssetRecord, TaskRecord } from '../../runtime/records';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { normalizeAppError } from '../../core/errors';
import {
  createProviderErrorLogEntry,
  createToolLogEntry,
  listProviderRoutes,
  runWithProviderFailover,
  type RoutingContext,
} from '../../providers/routing';
import { clearToolDraft, readToolDraft, writeToolDraft } from '../shared/drafts';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { feeTemplateFor, type RoiFeeTemplate } from './feeTemplates';
import { platformDefaults, platformProfiles, type PlatformProfile, type RoiValues } from '../../core/platformProfiles';
import { buildRoiInsights, computeRoi, diagnoseSingleSku, validateRoiValues, type RoiDiagnosis, type RoiResult } from './roi';
import { acceptRoiDraft, DEFAULT_PRODUCT_NAME, ROI_DRAFT_CONFIG, type RoiDraft } from './roiDraft';
import {
  buildReportHtml,
  drawDiagnosisCard,
  EXPORT_FORMATS,
  EXPORT_LAYOUTS,
  exportFormatOf,
  exportLayoutOf,
  textDataUrl,
} from './roiExport';
import { MultiEditor, MultiResults, SummaryStrip, type RowActions } from './RoiMulti';
import { ResultPanel, SingleForm } from './RoiFields';
import { ConfirmDialog, HistoryDetailDialog, HistoryPanel, ReaderDialog, localDateTime, type HistoryActions } from './RoiHistoryPanel';
import {
  ALL_HISTORY_FILTERS,
  applyHistoryRecord,
  buildRoiHistoryRecord,
  cardProductName,
  readHistoryRecord,
  rebuildHistoryRecord,
  ROI_TOOL_ID,
  ROI_TOOL_NAME,
  toolRunFromHistory,
  type HistoryFilters,
  type RoiMode,
} from './roiHistory';
import {
  aiFailureText,
  analysisPreview,
  analysisResult,
  analysisSkuRows,
  analysisTemplate,
  historyCardFileName,
  historyReportFileName,
  isAbsolutePath,
  keyAdviceItems,
  liveCardFileName,
  liveReportFileName,
  multiSummaryText,
  singleSummaryText,
} from './roiTexts';
import { createRoiPorts, type RoiPorts } from './roiPorts';
import {
  aggregateSkuRows,
  createSkuRow,
  defaultSkuRows,
  diagnoseMultiSku,
  fallbackSkuCode,
  fallbackSkuTitle,
  removeSkuRow,
  summarizeSkuValues,
  type SkuResultRow,
  type SkuRow,
} from './skuRows';
import './roi.css';

const LOG_TOOL_NAME = 'ROI 计算器';
const SOURCE = 'RoiCalculator';
const NOTICE_MS = 1800;
const DRAFT_WRITE_MS = 250;
// Wall-clock reads live outside the component so the render stays pure.
const clockMs = (): number => Date.now();
const NO_MODEL = '未选择模型';
export const NEED_SINGLE_ANALYSIS = '请先点击 AI 分析，等待模型返回结论后再导出或复制摘要。';
export const NEED_MULTI_ANALYSIS = '请先点击多 SKU AI 分析，等待模型返回对比结论后再导出或复制摘要。';
const AI_FALLBACK = 'AI 分析调用失败，请检查 Provider、API Key 或模型配置。';
const CALCULATION_LINES = [
  '收入 = 商品最终售价',
  '投前毛利 = 收入 - 成本 - 履约 - 平台费 - 退款预留 - 其他费用',
  '实际广告成本 = 广告花费 × (1 - 充值返点率)',
  '净利润 = 投前毛利 - 实际广告成本',
  'ROI = 净利润 / 实际广告成本',
  '可承受后台广告消耗 = 保本广告费 / (1 - 充值返点率)',
  '后台保本 ROI = 售价 / 可承受后台广告消耗',
  '预估最高 CPC = 保本广告费 × 假设转化率',
];

interface Work {
  platformId: string;
  productName: string;
  mode: RoiMode;
  values: RoiValues;
  rows: SkuRow[];
  analysis: string;
  multiAnalysis: string;
  requestedAt?: string;
  multiRequestedAt?: string;
  activeId?: string;
  activeMultiId?: string;
}

function freshWork(platform: PlatformProfile, productName = DEFAULT_PRODUCT_NAME, mode: RoiMode = 'single'): Work {
  return { platformId: platform.id, productName, mode, values: platformDefaults(platform), rows: defaultSkuRows(platform), analysis: '', multiAnalysis: '' };
}

function workFromDraft(draft: RoiDraft): Work {
  return {
    platformId: draft.platformId,
    productName: draft.productName,
    mode: draft.skuMode,
    values: draft.values,
    rows: draft.skuRows,
    analysis: draft.aiAnalysis,
    multiAnalysis: draft.multiAiAnalysis,
    requestedAt: draft.analysisRequestedAt,
    multiRequestedAt: draft.multiAnalysisRequestedAt,
    activeId: draft.activeRoiHistoryId,
    activeMultiId: draft.activeMultiRoiHistoryId,
  };
}

interface Running {
  mode: RoiMode;
  token: number;
  startedAt: number;
  providerName: string;
  attempt: number;
  attemptCount: number;
}

export function RoiTool({ context }: ToolViewProps) {
  const ports = useMemo(() => createRoiPorts(context.host), [context.host]);
  return <RoiWorkbench context={context} ports={ports} />;
}

export function RoiWorkbench({ context, ports }: ToolViewProps & { ports: RoiPorts }) {
  const platform = context.platform;
  const providerId = context.selectedProviderId;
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
  const [notice, setNotice] = useState(opening.draft ? '已恢复上次未完成测算' : '');
  const [noticeAt, setNoticeAt] = useState(() => clockMs());
  const [errors, setErrors] = useState<Record<RoiMode, string>>({ single: '', multi: '' });
  const [running, setRunning] = useState<Running | null>(null);
  const [layoutId, setLayoutId] = useState('business');
  const [formatId, setFormatId] = useState('png-portrait');
  const [agentId, setAgentId] = useState(DEFAULT_AGENT_SELECTION);
  const [highlightedId, setHighlightedId] = useState<string | undefined>();
  const [openedId, setOpenedId] = useState<string | undefined>();
  const [readerMode, setReaderMode] = useState<RoiMode | null>(null);
  const [filters, setFilters] = useState<HistoryFilters>(ALL_HISTORY_FILTERS);
  const [confirmIds, setConfirmIds] = useState<string[] | null>(null);
  const [now, setNow] = useState(() => clockMs());
  const runToken = useRef(0);
  const contextRef = useRef(context);
  useLayoutEffect(() => {
    contextRef.current = context;
  });

  // A platform chosen here or elsewhere (shell, another window) starts the workbench over for its fees,
  // unless the stored draft was made on that platform.
  if (work.platformId !== platform.id) {
    const draft = readDraftFor(platform);
    if (draft) {
      setWork(workFromDraft(draft));
      setRestoredDraft(draft);
      setNotice('已恢复上次未完成测算');
    } else {
      setWork((previous) => freshWork(platform, previous.productName, previous.mode));
    }
  }

  const show = useCallback((text: string) => {
    setNotice(text);
    setNoticeAt(clockMs());
  }, []);
  useEffect(() => {
    if (notice === '') return undefined;
    const timer = setTimeout(() => setNotice(''), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice, noticeAt]);

  // Single-SKU figures.
  const result = useMemo(() => computeRoi(platform, work.values), [platform, work.values]);
  const issues = useMemo(() => validateRoiValues(work.values), [work.values]);
  const insights = useMemo(() => buildRoiInsights(result, issues), [result, issues]);
  const diagnosis = useMemo(() => diagnoseSingleSku(work.productName, platform, work.values, result, insights), [work.productName, platform, work.values, result, insights]);
  // Multi-SKU figures.
  // Rows are replaced only when edited, so an unchanged row keeps its computed result (and its cards are not
  // re-rendered); a sheet of a few hundred rows then costs one row's work per keystroke.
  const [rowResults] = useState(() => new WeakMap<SkuRow, { index: number; platformId: string; computed: SkuResultRow }>());
  const computed = useMemo(
    () =>
      work.rows.map((row, index) => {
        const held = rowResults.get(row);
        if (held && held.index === index && held.platformId === platform.id) return held.computed;
        const next = computeSkuRowAt(platform, row, index);
        rowResults.set(row, { index, platformId: platform.id, computed: next });
        return next;
      }),
    [platform, work.rows, rowResults],
  );
  const aggregate = useMemo(() => aggregateSkuRows(computed), [computed]);
  const multiDiagnosis = useMemo(() => diagnoseMultiSku(work.productName, platform, computed), [work.productName, platform, computed]);
  const template = useMemo(() => feeTemplateFor(platform), [platform]);

  // The edit-to-figures time, read by the page benchmark.
  useLayoutEffect(() => {
    if (typeof performance === 'undefined' || performance.getEntriesByName('roi:edit', 'mark').length === 0) return;
    performance.mark('roi:figures');
    performance.measure('roi:edit-to-figures', 'roi:edit', 'roi:figures');
    performance.clearMarks('roi:edit');
  }, [result, computed]);

  // Routing and agent.
  const routing: RoutingContext = {
    providers: context.providers,
    provider: context.provider ?? null,
    preferences: context.preferences,
    providerKeyPresence: context.providerKeyPresence,
    providerKeyReady: context.providerKeyReady,
    resolveProviderKeyReady: (id) => context.resolveProviderKeyReady(id),
    platform,
    log: (entries) => context.log(entries),
  };
  const routes = listProviderRoutes(routing, 'llm');
  const shownProvider = routes[0]?.provider ?? context.provider;
  const providerName = shownProvider?.name ?? '';
  const modelName = (shownProvider && (shownProvider.llmModel || shownProvider.models?.[0])) || NO_MODEL;
  const keyReady = routes.length > 0;
  const resolved = resolveToolAgent(ROI_TOOL_ID, agentId, context.preferences);
  const offeredAgents = resolved.agents.filter((agent) => agent.kind === 'analysis');
  const agent = resolved.agent && resolved.agent.enabled ? resolved.agent : null;
  const agentName = agent?.name ?? '未启用 ROI Agent';
  const agentMeta = {
    agentId: agent?.id ?? '',
    agentName,
    selectedAgentId: agentId,
    defaultAgentId: resolved.defaultAgent?.id ?? '',
    selectedAgentName: agent?.name ?? '',
    availableAgentCount: offeredAgents.length,
    agentMissingReason: resolved.missingReason ?? '',
    agentResolvedFromFallback: agentId === DEFAULT_AGENT_SELECTION || (agent !== null && agent.id !== agentId),
  };

  const log = useCallback((entries: LogEntry[]) => contextRef.current.log(entries), []);
  const toolLog = (event: string, message: string, metadata: Record<string, unknown> = {}, level: LogLevel = 'info') =>
    createToolLogEntry({
      toolId: ROI_TOOL_ID,
      toolName: LOG_TOOL_NAME,
      level,
      event,
      message,
      providerId: shownProvider?.id ?? providerId,
      platformId: platform.id,
      source: SOURCE,
      metadata: { productName: work.productName, skuMode: work.mode, ...agentMeta, ...metadata },
    });
  const plainLog = (level: LogLevel, category: string, scope: string, event: string, message: string, metadata: Record<string, unknown>, extra: Partial<LogEntry> = {}) =>
    normalizeLogEntry({ level, category, scope, event, message, metadata, ...extra });

  // Draft: announced when taken up, then written on every change made after opening.
  useEffect(() => {
    if (!restoredDraft) return;
    log([
      plainLog('info', 'storage', LOG_TOOL_NAME, 'roi.draft.restored', '已恢复 ROI 本地草稿', {
        productName: restoredDraft.productName,
        updatedAt: restoredDraft.updatedAt,
        skuMode: restoredDraft.skuMode,
      }),
    ]);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per restored draft
  }, [restoredDraft]);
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
    const draft: RoiDraft = {
      version: 1,
      platformId: platform.id,
      providerId,
      productName: work.productName,
      skuMode: work.mode,
      values: work.values,
      skuRows: work.rows,
      aiAnalysis: work.analysis,
      multiAiAnalysis: work.multiAnalysis,
      updatedAt: new Date().toISOString(),
    };
    if (work.requestedAt) draft.analysisRequestedAt = work.requestedAt;
    if (work.multiRequestedAt) draft.multiAnalysisRequestedAt = work.multiRequestedAt;
    if (work.activeId) draft.activeRoiHistoryId = work.activeId;
    if (work.activeMultiId) draft.activeMultiRoiHistoryId = work.activeMultiId;
    // Written once typing pauses (and at once when the view goes away), so a long sheet does not
    // serialise itself on every keystroke.
    pendingDraft.current = draft;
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

  // History.
  const historyViews = useMemo(() => context.roiHistory.map(readHistoryRecord), [context.roiHistory]);
  const viewById = (id: string) => historyViews.find((view) => view.id === id);

  // Ticks the elapsed time while an analysis runs.
  useEffect(() => {
    if (!running) return undefined;
    const timer = setInterval(() => setNow(clockMs()), 500);
    return () => clearInterval(timer);
  }, [running]);

  const patch = (next: Partial<Work>) => setWork((previous) => ({ ...previous, ...next }));
  const setValue = useCallback((key: string, value: number) => setWork((previous) => ({ ...previous, values: { ...previous.values, [key]: value } })), []);

  const rowActions: RowActions = useMemo(
    () => ({
      setValue: (rowId, key, value) =>
        setWork((previous) => ({ ...previous, rows: previous.rows.map((row) => (row.id === rowId ? { ...row, values: { ...row.values, [key]: value } } : row)) })),
      setText: (rowId, key, value) => setWork((previous) => ({ ...previous, rows: previous.rows.map((row) => (row.id === rowId ? { ...row, [key]: value } : row)) })),
      remove: (rowId) => rowRemoveRef.current(rowId),
      applyToSingle: (rowId) => rowApplyRef.current(rowId),
    }),
    [],
  );
  const rowRemoveRef = useRef<(rowId: string) => void>(() => undefined);
  const rowApplyRef = useRef<(rowId: string) => void>(() => undefined);
  const removeRow = (rowId: string) => {
    const row = work.rows.find((item) => item.id === rowId);
    const next = removeSkuRow(work.rows, rowId);
    if (!next) {
      log([toolLog('roi.sku.remove_blocked', 'ROI 多 SKU 行删除被阻止，至少保留一行', { skuRowId: rowId }, 'warning')]);
      return;
    }
    patch({ rows: next });
    log([toolLog('roi.sku.removed', 'ROI 多 SKU 行已删除', { skuRowId: rowId, sku: row?.sku, title: row?.title, nextCount: next.length })]);
  };
  const applyRowToSingle = (rowId: string) => {
    const row = work.rows.find((item) => item.id === rowId);
    if (!row) return;
    patch({ values: { ...row.values }, mode: 'single' });
    log([toolLog('roi.sku.applied_to_single', 'ROI 多 SKU 参数已应用到单 SKU', { skuRowId: rowId, sku: row.sku, title: row.title })]);
  };

  useLayoutEffect(() => {
    rowRemoveRef.current = removeRow;
    rowApplyRef.current = applyRowToSingle;
  });

  const addRow = () => {
    const row = createSkuRow(platform, work.rows.length);
    patch({ rows: [...work.rows, row] });
    log([toolLog('roi.sku.added', 'ROI 多 SKU 行已新增', { skuRowId: row.id, nextCount: work.rows.length + 1 })]);
  };

  const switchMode = (mode: RoiMode) => {
    if (mode === work.mode) return;
    patch({ mode });
    log([toolLog('roi.mode_selected', 'ROI 计算器模式已切换', { nextMode: mode })]);
  };

  const reset = () => {
    const mode = work.mode;
    setWork((previous) =>
      mode === 'single'
        ? { ...previous, productName: DEFAULT_PRODUCT_NAME, values: platformDefaults(platform), analysis: '', requestedAt: undefined, activeId: undefined }
        : { ...previous, productName: DEFAULT_PRODUCT_NAME, rows: defaultSkuRows(platform), multiAnalysis: '', multiRequestedAt: undefined, activeMultiId: undefined },
    );
    clearToolDraft(ROI_DRAFT_CONFIG);
    show('参数已重置');
    log([plainLog('info', 'storage', LOG_TOOL_NAME, 'roi.draft.reset', 'ROI 参数和本地草稿已重置', { skuMode: mode })]);
  };

  // -------------------------------------------------------------------------------------------
  // AI analysis

  const requestAnalysis = async (mode: RoiMode) => {
    const multi = mode === 'multi';
    const scope = multi ? 'ROI 多 SKU AI 分析' : 'ROI AI 分析';
    const prefix = multi ? 'roi.multi_ai_analysis' : 'roi.ai_analysis';
    const skuMeta = multi ? { skuCount: work.rows.length } : {};
    if (!keyReady) {
      setErrors((previous) => ({
        ...previous,
        [mode]: `当前 Provider（${providerName}）还没有可用 API Key。请先到系统设置保存 Key，或切换到已配置 Key 的 Provider。`,
      }));
      log([
        plainLog('warning', 'provider', scope, `${prefix}.key_missing`, multi ? 'AI ROI 多 SKU 分析未执行：Provider 未检测到 API Key' : 'AI ROI 分析未执行：Provider 未检测到 API Key', { provider: providerName, productName: work.productName, ...skuMeta }, { recoverable: true }),
      ]);
      return;
    }
    const token = ++runToken.current;
    const startedAt = clockMs();
    const requestedAt = new Date(startedAt).toISOString();
    setRunning({ mode, token, startedAt, providerName, attempt: 1, attemptCount: routes.length });
    setNow(startedAt);
    setErrors((previous) => ({ ...previous, [mode]: '' }));
    patch(multi ? { multiRequestedAt: requestedAt } : { requestedAt });
    const startedMeta = { productName: work.productName, provider: providerName, model: modelName, ...agentMeta, ...skuMeta };
    log([plainLog('info', 'provider', scope, `${prefix}.started`, multi ? 'AI ROI 多 SKU 对比分析请求已发送' : 'AI ROI 分析请求已发送', startedMeta, { providerId: shownProvider?.id, platformId: platform.id })]);

    const snapshot = { productName: work.productName, values: work.values, rows: work.rows, result, computed, aggregate };
    const summaryValues = summarizeSkuValues(snapshot.aggregate, snapshot.computed);
    let usedProvider = shownProvider;
    try {
      const text = await runWithProviderFailover(
        routing,
        'llm',
        async ({ route, attemptIndex, attemptCount }) => {
          usedProvider = route.provider;
          if (runToken.current === token) setRunning((current) => (current && current.token === token ? { ...current, providerName: route.provider.name, attempt: attemptIndex + 1, attemptCount } : current));
          return ports.analyze({
            provider: { ...route.provider, llmModel: route.model },
            agent,
            mode,
            productName: snapshot.productName,
            platform: { id: platform.id, name: platform.name, region: platform.region },
            roiTemplate: analysisTemplate(template),
            values: multi ? summaryValues : snapshot.values,
            result: analysisResult(multi ? snapshot.aggregate : snapshot.result),
            ...(multi ? { batchRows: analysisSkuRows(snapshot.computed) } : {}),
          });
        },
        { toolId: ROI_TOOL_ID, toolName: scope, eventPrefix: prefix, platformId: platform.id, metadata: { productName: work.productName, ...agentMeta } },
      );
      if (runToken.current !== token) return;
      const durationMs = Math.round(clockMs() - startedAt);
      const record = buildRoiHistoryRecord({
        mode,
        productName: snapshot.productName,
        platform,
        provider: usedProvider ?? { id: providerId, name: providerName },
        template,
        inputValues: multi ? summaryValues : snapshot.values,
        result: multi ? snapshot.aggregate : snapshot.result,
        aiAnalysis: text,
        skuRows: multi ? snapshot.rows : undefined,
        batchRows: multi ? snapshot.computed : undefined,
      });
      patch(multi ? { multiAnalysis: text, activeMultiId: record.id } : { analysis: text, activeId: record.id });
      setHighlightedId(record.id);
      setFilters(ALL_HISTORY_FILTERS);
      show(multi ? '多 SKU AI 分析已保存到历史记录' : 'AI 分析已保存到历史记录');
      context.saveRoiHistory(record);
      context.saveToolRun(toolRunFromHistory(record));
      log([
        plainLog('info', 'provider', scope, `${prefix}.success`, multi ? 'AI ROI 多 SKU 对比分析已完成' : 'AI ROI 分析已完成', { ...startedMeta, durationMs, historyId: record.id }, { providerId: usedProvider?.id, platformId: platform.id, durationMs }),
        plainLog('info', 'storage', 'ROI 历史记录', 'roi.history.saved', multi ? 'ROI 多 SKU AI 分析结果已写入历史记录' : 'ROI AI 分析结果已写入历史记录', {
          historyId: record.id,
          productName: record.productName,
          mode,
          ...skuMeta,
        }),
      ]);
    } catch (error) {
      if (runToken.current !== token) return;
      const durationMs = Math.round(clockMs() - startedAt);
      const normalized = normalizeAppError(error, { category: 'provider', fallbackMessage: AI_FALLBACK });
      const failedProvider = usedProvider ?? shownProvider;
      setErrors((previous) => ({
        ...previous,
        [mode]: aiFailureText({
          userMessage: normalized.userMessage,
          providerName: failedProvider?.name ?? providerName,
          model: (failedProvider && (failedProvider.llmModel || failedProvider.models?.[0])) || NO_MODEL,
          code: normalized.code,
          statusCode: normalized.statusCode,
          requestId: normalized.providerRequestId,
          detail: normalized.detail,
        }),
      }));
      log([
        createProviderErrorLogEntry({
          toolId: ROI_TOOL_ID,
          toolName: scope,
          event: `${prefix}.failed`,
          error,
          fallbackMessage: multi ? 'AI ROI 多 SKU 对比分析调用失败' : 'AI ROI 分析调用失败',
          providerId: failedProvider?.id,
          platformId: platform.id,
          source: multi ? 'RoiCalculator.requestMultiAiAnalysis' : 'RoiCalculator.requestAiAnalysis',
          durationMs,
          metadata: { ...startedMeta, providerId: failedProvider?.id, platformId: platform.id, durationMs },
        }),
      ]);
    } finally {
      if (runToken.current === token) setRunning(null);
    }
  };

  // The relay call cannot be taken back; cancelling drops its answer and frees the workbench.
  const cancelAnalysis = () => {
    if (!running) return;
    runToken.current += 1;
    const mode = running.mode;
    setRunning(null);
    show('已取消 AI 分析');
    log([
      plainLog('info', 'provider', mode === 'multi' ? 'ROI 多 SKU AI 分析' : 'ROI AI 分析', mode === 'multi' ? 'roi.multi_ai_analysis.cancelled' : 'roi.ai_analysis.cancelled', 'AI ROI 分析已取消', {
        productName: work.productName,
        durationMs: Math.round(clockMs() - running.startedAt),
      }),
    ]);
  };

  // -------------------------------------------------------------------------------------------
  // Exports

  const layout = exportLayoutOf(layoutId);
  const format = exportFormatOf(formatId);
  const currentAnalysis = work.mode === 'multi' ? work.multiAnalysis : work.analysis;
  const requireAnalysis = (): boolean => {
    if (currentAnalysis.trim() !== '') return true;
    setErrors((previous) => ({ ...previous, [work.mode]: work.mode === 'multi' ? NEED_MULTI_ANALYSIS : NEED_SINGLE_ANALYSIS }));
    return false;
  };

  interface Exportable {
    productName: string;
    platform: PlatformProfile;
    template: RoiFeeTemplate;
    values: Record<string, number>;
    result: RoiResult;
    diagnosis: RoiDiagnosis;
    rows: readonly SkuResultRow[];
    analysis: string;
  }

  const liveExportable = (): Exportable => {
    const multi = work.mode === 'multi';
    return {
      productName: cardProductName(work.productName, work.mode),
      platform,
      template,
      values: multi ? { ...summarizeSkuValues(aggregate, computed) } : work.values,
      result: multi ? aggregate : result,
      diagnosis: multi ? multiDiagnosis : diagnosis,
      rows: multi ? computed : [],
      analysis: currentAnalysis,
    };
  };

  const storageLog = (scope: string, event: string, message: string, source: string, error: unknown, metadata: Record<string, unknown>) =>
    createStorageErrorLogEntry({ scope, event, message, source, error, metadata });

  const saveCard = async (item: Exportable, fileName: string) => {
    const canvas = ports.createCanvas();
    if (!canvas) throw new Error('当前环境无法生成诊断卡片。');
    const dataUrl = drawDiagnosisCard(canvas, {
      productName: item.productName,
      platform: item.platform,
      result: item.result,
      diagnosis: item.diagnosis,
      advice: keyAdviceItems(item.analysis, item.diagnosis),
      template: item.template,
      layout,
      format,
      date: new Date().toLocaleDateString(),
    });
    const path = await ports.saveDataUrl({ defaultFilename: fileName, dataUrl, extension: format.extension, description: format.description });
    return { path, dataUrl };
  };

  const recordExport = (input: {
    path: string | undefined;
    dataUrl: string;
    title: string;
    inputSummary: string;
    prompt: string;
    productName: string;
    modelName: string;
    platformId: string;
    providerId: string;
    type: string;
    format: string;
    width?: number;
    height?: number;
  }) => {
    const createdAt = new Date().toISOString();
    const taskId = `task_${crypto.randomUUID()}`;
    const assetId = `asset_${crypto.randomUUID()}`;
    const sizes = input.width !== undefined ? { width: input.width, height: input.height } : {};
    const shared = { toolId: ROI_TOOL_ID, toolName: ROI_TOOL_NAME, platformId: input.platformId, providerId: input.providerId, prompt: input.prompt, productName: input.productName, modelName: input.modelName, format: input.format, ...sizes, ...(input.path ? { filePath: input.path } : {}) };
    const task: TaskRecord = { id: taskId, status: 'succeeded', progress: 100, createdAt, updatedAt: createdAt, durationMs: 0, inputSummary: input.inputSummary, outputAssetIds: [assetId], ...shared };
    const asset: AssetRecord = {
      id: assetId,
      taskId,
      type: input.type,
      title: input.title,
      uri: input.path ? ports.assetUri(input.path) : input.dataUrl,
      createdAt,
      source: 'export',
      assetRole: 'export',
      reusable: true,
      galleryVisible: true,
      metadata: { toolId: ROI_TOOL_ID, toolName: ROI_TOOL_NAME },
      ...shared,
    };
    context.recordExportedAsset({ task, asset });
  };

  const exportLiveCard = async () => {
    if (!requireAnalysis()) return;
    const item = liveExportable();
    const fileName = liveCardFileName(work.productName.trim(), work.mode, format.extension);
    show('正在生成诊断卡片');
    try {
      const { path, dataUrl } = await saveCard(item, fileName);
      if (!path) {
        show('已取消保存');
        return;
      }
      recordExport({
        path: isAbsolutePath(path) ? path : undefined,
        dataUrl,
        title: `ROI 诊断卡片 · ${item.productName}`,
        inputSummary: `导出 ${format.label}：${item.productName}`,
        prompt: item.analysis,
        productName: item.productName,
        modelName,
        platformId: platform.id,
        providerId: shownProvider?.id ?? providerId,
        type: 'image',
        format: format.extension.toUpperCase(),
        width: format.width,
        height: format.height,
      });
      const activeId = work.mode === 'multi' ? work.activeMultiId : work.activeId;
      if (activeId && viewById(activeId)) context.updateRoiHistory(activeId, { cardExportName: path });
      show('诊断卡片已保存');
      log([plainLog('info', 'app', LOG_TOOL_NAME, 'roi.card.exported', 'ROI 诊断卡片已保存并写入画廊', { productName: work.productName, skuMode: work.mode, filename: fileName, filePath: path, width: format.width, height: format.height, format: format.extension.toUpperCase(), layout: layout.id }, { providerId: shownProvider?.id, platformId: platform.id })]);
    } catch (error) {
      show('导出失败，已写入日志');
      log([storageLog(LOG_TOOL_NAME, 'roi.card.export_failed', 'ROI 诊断卡片导出失败', 'RoiCalculator.exportDiagnosisCard', error, { exportType: format.extension.toUpperCase(), filename: fileName, productName: work.productName, skuMode: work.mode })]);
    }
  };

  // Inside the desktop host the report is placed with the save dialog (in the workspace's exports folder),
  // so it has a path to reveal; a plain browser receives it as a download known only by its name.
  const saveReport = async (item: Exportable, fileName: string) => {
    const html = buildReportHtml({
      productName: item.productName,
      platform: item.platform,
      values: item.values,
      result: item.result,
      diagnosis: item.diagnosis,
      advice: keyAdviceItems(item.analysis, item.diagnosis),
      analysis: item.analysis,
      rows: item.rows,
      template: item.template,
      layout,
      generatedAt: new Date().toLocaleString(),
    });
    const dataUrl = textDataUrl(html, 'text/html;charset=utf-8');
    const path = await ports.saveDataUrl({ defaultFilename: fileName, dataUrl, extension: 'html', description: 'HTML 报告' });
    return { path, dataUrl };
  };

  const exportLiveReport = async () => {
    if (!requireAnalysis()) return;
    const item = liveExportable();
    const fileName = liveReportFileName(work.productName.trim(), work.mode);
    show('正在生成完整报告');
    try {
      const { path } = await saveReport(item, fileName);
      if (!path) {
        show('已取消保存');
        return;
      }
      if (isAbsolutePath(path)) {
        recordExport({ path, dataUrl: '', title: `ROI 完整报告 · ${item.productName}`, inputSummary: `导出 HTML 报告：${item.productName}`, prompt: item.analysis, productName: item.productName, modelName, platformId: platform.id, providerId: shownProvider?.id ?? providerId, type: 'document', format: 'HTML' });
      }
      const activeId = work.mode === 'multi' ? work.activeMultiId : work.activeId;
      if (activeId && viewById(activeId)) context.updateRoiHistory(activeId, { pdfExportName: path });
      show('完整报告已导出');
      log([plainLog('info', 'app', LOG_TOOL_NAME, 'roi.report.exported', 'ROI 完整 HTML 报告已导出', { productName: work.productName, skuMode: work.mode, filename: fileName, exportType: 'HTML', layout: layout.id }, { providerId: shownProvider?.id, platformId: platform.id })]);
    } catch (error) {
      show('完整报告导出失败，已写入日志');
      log([storageLog(LOG_TOOL_NAME, 'roi.report.export_failed', 'ROI 完整 HTML 报告导出失败', 'RoiCalculator.exportPdfReport', error, { exportType: 'HTML', filename: fileName, productName: work.productName, skuMode: work.mode })]);
    }
  };

  const copySummary = async () => {
    if (!requireAnalysis()) return;
    const text =
      work.mode === 'multi'
        ? multiSummaryText({ productName: work.productName, platform, aggregate, rows: computed, analysis: work.multiAnalysis })
        : singleSummaryText({ productName: work.productName, platform, result, conversionRate: work.values.conversionRate ?? 0, analysis: work.analysis });
    try {
      await ports.copyText(text);
      show('摘要已复制');
      log([plainLog('info', 'app', LOG_TOOL_NAME, 'roi.summary.copied', 'ROI AI 分析摘要已复制', { productName: work.productName, skuMode: work.mode })]);
    } catch (error) {
      show('复制失败，已写入日志');
      log([storageLog(LOG_TOOL_NAME, 'roi.summary.copy_failed', 'ROI AI 分析摘要复制失败', 'RoiCalculator.copySummary', error, { productName: work.productName, skuMode: work.mode })]);
    }
  };

  const rebuiltExportable = (id: string): Exportable | undefined => {
    const view = viewById(id);
    if (!view) return undefined;
    const rebuilt = rebuildHistoryRecord(view);
    return { productName: view.productName, platform: rebuilt.platform, template: rebuilt.template, values: rebuilt.values, result: rebuilt.result, diagnosis: rebuilt.diagnosis, rows: rebuilt.rows, analysis: rebuilt.aiAnalysis };
  };

  const historyActions: HistoryActions = {
    view: (id) => setOpenedId(id),
    apply: (id) => {
      const view = viewById(id);
      if (!view) return;
      const applied = applyHistoryRecord(view, platform);
      if (applied.mode === 'multi') {
        patch({ productName: applied.productName, rows: applied.rows, mode: 'multi', multiAnalysis: applied.analysis, multiRequestedAt: applied.requestedAt, activeMultiId: applied.historyId });
      } else {
        patch({ productName: applied.productName, values: applied.values, mode: 'single', analysis: applied.analysis, requestedAt: applied.requestedAt, activeId: applied.historyId });
      }
      setErrors((previous) => ({ ...previous, [applied.mode]: '' }));
      show('历史参数已应用');
      log([plainLog('info', 'app', 'ROI 历史记录', 'roi.history.applied', 'ROI 历史记录已应用到当前测算', { historyId: id, productName: view.productName, mode: view.mode }, { providerId: view.providerId, platformId: view.platformId })]);
    },
    exportCard: (id) => {
      const item = rebuiltExportable(id);
      const view = viewById(id);
      if (!item || !view) return;
      const fileName = historyCardFileName(view.productName, format.extension);
      void (async () => {
        try {
          const { path, dataUrl } = await saveCard(item, fileName);
          if (!path) {
            show('已取消保存');
            return;
          }
          recordExport({
            path: isAbsolutePath(path) ? path : undefined,
            dataUrl,
            title: `ROI 历史诊断卡片 · ${view.productName}`,
            inputSummary: `历史重新导出 ${format.label}：${view.productName}`,
            prompt: view.aiAnalysis,
            productName: view.productName,
            modelName: view.modelName || '未记录模型',
            platformId: view.platformId,
            providerId: view.providerId,
            type: 'image',
            format: format.extension.toUpperCase(),
            width: format.width,
            height: format.height,
          });
          context.updateRoiHistory(id, { cardExportName: path });
          show('历史诊断卡片已重新导出');
          log([plainLog('info', 'app', 'ROI 历史记录', 'roi.history_card.re_exported', 'ROI 历史诊断卡片已重新导出', { historyId: id, mode: view.mode, filename: fileName, filePath: path, format: format.extension.toUpperCase(), layout: layout.id }, { providerId: view.providerId, platformId: view.platformId })]);
        } catch (error) {
          show('历史卡片导出失败，已写入日志');
          log([storageLog('ROI 历史记录', 'roi.history_card.re_export_failed', 'ROI 历史诊断卡片重新导出失败', 'RoiCalculator.exportHistoryDiagnosisCard', error, { historyId: id, exportType: format.extension.toUpperCase(), filename: fileName })]);
        }
      })();
    },
    exportReport: (id) => {
      const item = rebuiltExportable(id);
      const view = viewById(id);
      if (!item || !view) return;
      const fileName = historyReportFileName(view.productName);
      void (async () => {
        try {
          const { path } = await saveReport(item, fileName);
          if (!path) {
            show('已取消保存');
            return;
          }
          if (isAbsolutePath(path)) {
            recordExport({ path, dataUrl: '', title: `ROI 历史完整报告 · ${view.productName}`, inputSummary: `历史重新导出 HTML 报告：${view.productName}`, prompt: view.aiAnalysis, productName: view.productName, modelName: view.modelName || '未记录模型', platformId: view.platformId, providerId: view.providerId, type: 'document', format: 'HTML' });
          }
          context.updateRoiHistory(id, { pdfExportName: path });
          show('历史完整报告已重新导出');
          log([plainLog('info', 'app', 'ROI 历史记录', 'roi.history_report.exported', 'ROI 历史完整 HTML 报告已重新导出', { historyId: id, mode: view.mode, filename: fileName, exportType: 'HTML', layout: layout.id })]);
        } catch (error) {
          show('历史完整报告导出失败，已写入日志');
          log([storageLog('ROI 历史记录', 'roi.history_report.export_failed', 'ROI 历史完整 HTML 报告重新导出失败', 'RoiCalculator.exportHistoryPdfReport', error, { historyId: id, exportType: 'HTML', filename: fileName })]);
        }
      })();
    },
    remove: (id) => {
      const view = viewById(id);
      context.deleteRoiHistory(id);
      setWork((previous) => ({
        ...previous,
        activeId: previous.activeId === id ? undefined : previous.activeId,
        activeMultiId: previous.activeMultiId === id ? undefined : previous.activeMultiId,
      }));
      if (openedId === id) setOpenedId(undefined);
      show('历史记录已删除');
      log([toolLog('roi.history.deleted', 'ROI 历史记录已删除', { historyId: id, historyProductName: view?.productName ?? '', mode: view?.mode ?? 'single' })]);
    },
    bulkRemove: (ids) => setConfirmIds(ids),
  };

  // The history list is long and does not change while the user types; it gets handlers that never change
  // identity so that it is not re-rendered on every keystroke.
  const historyActionsRef = useRef(historyActions);
  useLayoutEffect(() => {
    historyActionsRef.current = historyActions;
  });
  const stableHistoryActions = useMemo<HistoryActions>(
    () => ({
      view: (id) => historyActionsRef.current.view(id),
      apply: (id) => historyActionsRef.current.apply(id),
      exportCard: (id) => historyActionsRef.current.exportCard(id),
      exportReport: (id) => historyActionsRef.current.exportReport(id),
      remove: (id) => historyActionsRef.current.remove(id),
      bulkRemove: (ids) => historyActionsRef.current.bulkRemove(ids),
    }),
    [],
  );

  const confirmBulkRemove = () => {
    const ids = confirmIds ?? [];
    setConfirmIds(null);
    for (const id of ids) context.deleteRoiHistory(id);
    setWork((previous) => ({
      ...previous,
      activeId: previous.activeId && ids.includes(previous.activeId) ? undefined : previous.activeId,
      activeMultiId: previous.activeMultiId && ids.includes(previous.activeMultiId) ? undefined : previous.activeMultiId,
    }));
    if (openedId && ids.includes(openedId)) setOpenedId(undefined);
    show(`已删除 ${ids.length} 条历史记录`);
    log([toolLog('roi.history.bulk_deleted', 'ROI 历史记录已批量删除', { count: ids.length, historyIds: ids })]);
  };

  const reveal = async (path: string) => {
    // Only an absolute path is handed to the file manager; a bare name (a download) has no place to show.
    if (!isAbsolutePath(path) || !ports.canReveal()) {
      show('当前预览环境不支持打开本地路径');
      log([plainLog('warning', 'app', 'ROI 历史记录', 'roi.history_file.reveal_unavailable', '当前环境无法打开 ROI 历史导出文件位置', { path })]);
      return;
    }
    try {
      const shown = await ports.revealPath(path);
      if (shown) {
        show('已在文件管理器中定位导出文件');
        log([plainLog('info', 'app', 'ROI 历史记录', 'roi.history_file.revealed', '已打开 ROI 历史导出文件位置', { path })]);
      } else {
        show('当前预览环境不支持打开本地路径');
        log([plainLog('warning', 'app', 'ROI 历史记录', 'roi.history_file.reveal_unavailable', '当前环境无法打开 ROI 历史导出文件位置', { path })]);
      }
    } catch (error) {
      show('打开文件位置失败，已写入日志');
      log([storageLog('ROI 历史记录', 'roi.history_file.reveal_failed', '打开 ROI 历史导出文件位置失败', 'RoiCalculator.revealHistoryFile', error, { path })]);
    }
  };

  // -------------------------------------------------------------------------------------------
  // Screen

  const exportTitle = (ready: string) => (currentAnalysis.trim() === '' ? '请先完成当前模式的 AI 分析' : ready);
  const exportDisabled = currentAnalysis.trim() === '';
  const badge = issues.length > 0 ? { tone: 'bad', label: '需修正' } : { tone: diagnosis.tone, label: diagnosis.verdict };
  const openedView = openedId ? viewById(openedId) : undefined;

  const aiCard = (mode: RoiMode) => {
    const multi = mode === 'multi';
    const text = multi ? work.multiAnalysis : work.analysis;
    const requested = multi ? work.multiRequestedAt : work.requestedAt;
    const mine = running?.mode === mode ? running : null;
    const localDiagnosis = multi ? multiDiagnosis : diagnosis;
    const status = !keyReady ? ' · API Key 未就绪' : requested ? ` · 最近请求：${localDateTime(requested)}` : ' · 分析配置已就绪';
    return (
      <section className="roi-panel roi-ai" data-roi-ai={mode}>
        <header className="roi-panel-head">
          <div>
            <h4>{multi ? 'AI 多 SKU 对比分析' : 'AI 分析'}</h4>
            <p className="muted" data-roi-ai-status="">{`Agent：${agentName}${status}`}</p>
          </div>
          <div className="roi-actions">
            <select value={agentId} title="读取系统设置 > Agent 中心中绑定到 ROI 计算器的 Agent" onChange={(event) => setAgentId(event.target.value)}>
              {offeredAgents.length === 0 ? (
                <option value={DEFAULT_AGENT_SELECTION}>请先绑定 Agent</option>
              ) : (
                offeredAgents.map((item) => (
                  <option key={item.id} value={item.id}>
                    {item.name}
                  </option>
                ))
              )}
            </select>
            <button type="button" className="ghost" disabled={text.trim() === ''} onClick={() => setReaderMode(mode)}>
              展开阅读
            </button>
            <button
              type="button"
              className="primary"
              data-roi-action={multi ? 'multi-analyze' : 'analyze'}
              disabled={running !== null || !keyReady || (multi && work.rows.length === 0)}
              onClick={() => void requestAnalysis(mode)}
            >
              {mine ? '分析中' : 'AI 分析'}
            </button>
          </div>
        </header>
        {!keyReady ? <p className="roi-warning">当前 Provider 没有可用 API Key。请先在系统设置保存 Key，或切换到已配置的 Provider。</p> : null}
        {mine ? (
          <div className="roi-progress" role="status" data-roi-progress="">
            <span className="roi-spinner" aria-hidden="true" />
            <span>{`正在请求 ${mine.providerName}（第 ${mine.attempt}/${mine.attemptCount} 个 Provider）· 已等待 ${Math.max(0, Math.round((now - mine.startedAt) / 1000))} 秒`}</span>
            <button type="button" className="ghost" onClick={cancelAnalysis} data-roi-action="cancel-analysis">
              取消
            </button>
          </div>
        ) : null}
        <div className={`roi-diagnosis ${localDiagnosis.tone}`} data-roi-diagnosis={mode}>
          <strong data-roi-verdict="">{localDiagnosis.verdict}</strong>
          <p>{localDiagnosis.summary}</p>
        </div>
        {errors[mode] ? (
          <div className="roi-error" data-roi-ai-error="">
            <strong>AI 分析失败</strong>
            <div className="roi-analysis-text">{errors[mode]}</div>
          </div>
        ) : null}
        {text ? (
          <div className="roi-ai-summary">
            <strong>模型分析摘要</strong>
            <div className="roi-analysis-text" data-roi-ai-preview="">
              {analysisPreview(text)}
            </div>
          </div>
        ) : null}
      </section>
    );
  };

  return (
    <div className="roi-tool" data-roi-tool="" data-roi-mode={work.mode} data-roi-platform={platform.id}>
      <div className="roi-toolbar">
        <label>
          <span>平台</span>
          <select value={platform.id} title="选择 ROI 计算平台口径" data-roi-platform-select="" onChange={(event) => context.setPlatformId(event.target.value)}>
            {platformProfiles.map((profile) => (
              <option key={profile.id} value={profile.id}>
                {profile.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span>排版</span>
          <select value={layout.id} title="选择导出排版" onChange={(event) => setLayoutId(event.target.value)}>
            {EXPORT_LAYOUTS.map((item) => (
              <option key={item.id} value={item.id}>
                {item.label}
              </option>
            ))}
          </select>
        </label>
        <label>
          <span>格式</span>
          <select value={format.id} title="选择诊断卡片导出格式" data-roi-format-select="" onChange={(event) => setFormatId(event.target.value)}>
            {EXPORT_FORMATS.map((item) => (
              <option key={item.id} value={item.id}>
                {item.label}
              </option>
            ))}
          </select>
        </label>
        <div className="roi-actions">
          <button type="button" className="primary" disabled={exportDisabled} title={exportTitle("导出诊断卡片")} data-roi-action="card" onClick={() => void exportLiveCard()}>
            诊断卡片
          </button>
          <button type="button" disabled={exportDisabled} title={exportTitle('导出完整 HTML 报告')} data-roi-action="report" onClick={() => void exportLiveReport()}>
            完整报告
          </button>
          <button type="button" className="ghost" data-roi-action="reset" onClick={reset}>
            重置
          </button>
          <button type="button" className="ghost" disabled={exportDisabled} title={exportTitle('复制 AI 分析摘要')} data-roi-action="copy" onClick={() => void copySummary()}>
            复制摘要
          </button>
        </div>
        <span className="roi-notice" role="status" data-roi-notice="">
          {notice}
        </span>
      </div>

      {work.mode === 'single' ? (
        <section className="roi-panel" data-roi-panel="single">
          <header className="roi-panel-head">
            <div>
              <span className="roi-eyebrow">SINGLE SKU</span>
              <h3>{`单品利润测算 · ${work.productName.trim() || platform.name}`}</h3>
              <p className="roi-hint">先填最终售价、商品成本、物流履约和广告返点；平台费率按后台口径填写，可选成本和投放假设可先留 0。</p>
            </div>
            <ModeSwitch mode={work.mode} onSwitch={switchMode} />
          </header>
          <div className="roi-single">
            <div className="roi-form">
              <label className="roi-field roi-product">
                <span className="roi-field-label">产品名称</span>
                <input type="text" value={work.productName} placeholder="例如：夏季防晒衣 / Insulated bottle" data-roi-product="" onChange={(event) => patch({ productName: event.target.value })} />
              </label>
              <SingleForm platform={platform} values={work.values} issues={issues} breakEvenAdSpend={result.breakEvenAdSpend} onChange={setValue} />
            </div>
            <div className="roi-side">
              <div className="roi-verdict-row">
                <span className={`roi-badge ${badge.tone}`} data-roi-badge="">
                  {badge.label}
                </span>
              </div>
              <ResultPanel result={result} conversionRate={work.values.conversionRate ?? 0} />
              <ul className="roi-insights" data-roi-insights="">
                {insights.map((insight) => (
                  <li key={insight.label} className={insight.tone}>
                    <strong>{insight.label}</strong>
                    <span>{insight.detail}</span>
                  </li>
                ))}
              </ul>
            </div>
          </div>
          {aiCard('single')}
          <TemplateNotice template={template} />
          <details className="roi-group">
            <summary>计算说明</summary>
            <ul className="roi-formulas">
              {CALCULATION_LINES.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </details>
        </section>
      ) : (
        <section className="roi-panel" data-roi-panel="multi">
          <header className="roi-panel-head">
            <div>
              <span className="roi-eyebrow">MULTI SKU</span>
              <h3>多 SKU ROI 计算</h3>
              <p className="roi-hint">对同一产品的不同 SKU、规格、套装或变体做 ROI 对比，判断哪个 SKU 更适合投放。</p>
            </div>
            <SummaryStrip computed={computed} />
            <ModeSwitch mode={work.mode} onSwitch={switchMode} />
          </header>
          <label className="roi-field roi-product">
            <span className="roi-field-label">产品名称</span>
            <input type="text" value={work.productName} placeholder="例如：夏季防晒衣 / Insulated bottle" data-roi-product="" onChange={(event) => patch({ productName: event.target.value })} />
          </label>
          <div className="roi-multi">
            <MultiEditor platform={platform} rows={work.rows} computed={computed} actions={rowActions} onAdd={addRow} />
            <div className="roi-side">
              <MultiResults computed={computed} onApply={rowActions.applyToSingle} />
            </div>
          </div>
          {aiCard('multi')}
          <ol className="roi-next-actions" data-roi-next-actions="">
            {multiDiagnosis.nextActions.map((action) => (
              <li key={action}>{action}</li>
            ))}
          </ol>
          <TemplateNotice template={template} />
        </section>
      )}

      <HistoryPanel views={historyViews} filters={filters} onFilters={setFilters} highlightedId={highlightedId} actions={stableHistoryActions} />

      {openedView ? <HistoryDetailDialog view={openedView} onClose={() => setOpenedId(undefined)} actions={historyActions} onReveal={(path) => void reveal(path)} /> : null}
      {readerMode ? (
        <ReaderDialog
          mode={readerMode}
          productName={work.productName}
          platformName={platform.name}
          providerName={providerName}
          requestedAt={readerMode === 'multi' ? work.multiRequestedAt : work.requestedAt}
          diagnosis={readerMode === 'multi' ? multiDiagnosis : diagnosis}
          analysis={readerMode === 'multi' ? work.multiAnalysis : work.analysis}
          onClose={() => setReaderMode(null)}
        />
      ) : null}
      {confirmIds ? <ConfirmDialog message={`确认删除筛选出的 ${confirmIds.length} 条 ROI 历史记录？`} onConfirm={confirmBulkRemove} onCancel={() => setConfirmIds(null)} /> : null}
    </div>
  );
}

/** One row computed as `computeSkuRows` computes it at that position. */
function computeSkuRowAt(platform: PlatformProfile, row: SkuRow, index: number): SkuResultRow {
  return {
    id: row.id,
    sku: row.sku.trim() !== '' ? row.sku : fallbackSkuCode(index + 1),
    title: row.title.trim() !== '' ? row.title : fallbackSkuTitle(index + 1),
    values: row.values,
    result: computeRoi(platform, row.values),
    issues: validateRoiValues(row.values),
  };
}

function ModeSwitch({ mode, onSwitch }: { mode: RoiMode; onSwitch: (mode: RoiMode) => void }) {
  return (
    <div className="roi-mode-switch" role="group">
      <button type="button" className={mode === 'single' ? 'active' : 'ghost'} aria-pressed={mode === 'single'} data-roi-mode-button="single" onClick={() => onSwitch('single')}>
        单 SKU
      </button>
      <button type="button" className={mode === 'multi' ? 'active' : 'ghost'} aria-pressed={mode === 'multi'} data-roi-mode-button="multi" onClick={() => onSwitch('multi')}>
        多 SKU
      </button>
    </div>
  );
}

function TemplateNotice({ template }: { template: RoiFeeTemplate }) {
  const href = /^https?:\/\//iu.test(template.sourceUrl) ? template.sourceUrl : undefined;
  return (
    <div className="roi-template" data-roi-template="">
      <strong>{template.name}</strong>
      <span>
        {href ? (
          <a href={href} target="_blank" rel="noopener noreferrer">
            {template.sourceLabel}
          </a>
        ) : (
          template.sourceLabel
        )}
        {template.lastVerifiedAt ? ` · 已核对 ${template.lastVerifiedAt}` : ''}
      </span>
      {template.warning ? <p className="roi-warning">{template.warning}</p> : null}
    </div>
  );
}

