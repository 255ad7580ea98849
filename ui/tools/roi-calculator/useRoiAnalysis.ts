// The AI analysis: one request at a time across the provider routes, its progress and cancellation, and the
// history record its answer is saved as.
import { useEffect, useRef, useState } from 'react';
import { normalizeAppError } from '../../core/errors';
import { createProviderErrorLogEntry, runWithProviderFailover } from '../../providers/routing';
import { buildRoiHistoryRecord, ROI_TOOL_ID, toolRunFromHistory, type RoiMode } from './roiHistory';
import { clockMs, NO_MODEL, plainLog, type RoiSession } from './roiSession';
import { aiFailureText, analysisResult, analysisSkuRows, analysisTemplate } from './roiTexts';
import { summarizeSkuValues } from './skuRows';
import type { RoiAgent } from './useRoiAgent';
import type { RoiCalculation } from './useRoiCalculation';

const AI_FALLBACK = 'AI 分析调用失败，请检查 Provider、API Key 或模型配置。';

export interface Running {
  mode: RoiMode;
  token: number;
  startedAt: number;
  providerName: string;
  attempt: number;
  attemptCount: number;
}

export function useRoiAnalysis(
  session: RoiSession,
  providers: RoiAgent,
  figures: RoiCalculation,
  history: { showSaved: (id: string) => void },
) {
  const { context, ports, platform, providerId, work, patch, show, setError, log } = session;
  const { routing, shownProvider, providerName, modelName, keyReady, agent, agentMeta } = providers;
  const { result, computed, aggregate, template } = figures;
  const [running, setRunning] = useState<Running | null>(null);
  const [now, setNow] = useState(() => clockMs());
  const [readerMode, setReaderMode] = useState<RoiMode | null>(null);
  const runToken = useRef(0);

  // Ticks the elapsed time while an analysis runs.
  useEffect(() => {
    if (!running) return undefined;
    const timer = setInterval(() => setNow(clockMs()), 500);
    return () => clearInterval(timer);
  }, [running]);

  const requestAnalysis = async (mode: RoiMode) => {
    const multi = mode === 'multi';
    const scope = multi ? 'ROI 多 SKU AI 分析' : 'ROI AI 分析';
    const prefix = multi ? 'roi.multi_ai_analysis' : 'roi.ai_analysis';
    const skuMeta = multi ? { skuCount: work.rows.length } : {};
    if (!keyReady) {
      setError(
        mode,
        `当前 Provider（${providerName}）还没有可用 API Key。请先到系统设置保存 Key，或切换到已配置 Key 的 Provider。`,
      );
      log([
        plainLog(
          'warning',
          'provider',
          scope,
          `${prefix}.key_missing`,
          multi
            ? 'AI ROI 多 SKU 分析未执行：Provider 未检测到 API Key'
            : 'AI ROI 分析未执行：Provider 未检测到 API Key',
          { provider: providerName, productName: work.productName, ...skuMeta },
          { recoverable: true },
        ),
      ]);
      return;
    }
    const token = ++runToken.current;
    const startedAt = clockMs();
    const requestedAt = new Date(startedAt).toISOString();
    setRunning({ mode, token, startedAt, providerName, attempt: 1, attemptCount: providers.routes.length });
    setNow(startedAt);
    setError(mode, '');
    patch(multi ? { multiRequestedAt: requestedAt } : { requestedAt });
    const startedMeta = {
      productName: work.productName,
      provider: providerName,
      model: modelName,
      ...agentMeta,
      ...skuMeta,
    };
    log([
      plainLog(
        'info',
        'provider',
        scope,
        `${prefix}.started`,
        multi ? 'AI ROI 多 SKU 对比分析请求已发送' : 'AI ROI 分析请求已发送',
        startedMeta,
        { providerId: shownProvider?.id, platformId: platform.id },
      ),
    ]);

    const snapshot = {
      productName: work.productName,
      values: work.values,
      rows: work.rows,
      result,
      computed,
      aggregate,
    };
    const summaryValues = summarizeSkuValues(snapshot.aggregate, snapshot.computed);
    let usedProvider = shownProvider;
    try {
      const text = await runWithProviderFailover(
        routing,
        'llm',
        async ({ route, attemptIndex, attemptCount }) => {
          usedProvider = route.provider;
          if (runToken.current === token) {
            setRunning((current) =>
              current && current.token === token
                ? { ...current, providerName: route.provider.name, attempt: attemptIndex + 1, attemptCount }
                : current,
            );
          }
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
        {
          toolId: ROI_TOOL_ID,
          toolName: scope,
          eventPrefix: prefix,
          platformId: platform.id,
          metadata: { productName: work.productName, ...agentMeta },
        },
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
      history.showSaved(record.id);
      show(multi ? '多 SKU AI 分析已保存到历史记录' : 'AI 分析已保存到历史记录');
      context.saveRoiHistory(record);
      context.saveToolRun(toolRunFromHistory(record));
      log([
        plainLog(
          'info',
          'provider',
          scope,
          `${prefix}.success`,
          multi ? 'AI ROI 多 SKU 对比分析已完成' : 'AI ROI 分析已完成',
          { ...startedMeta, durationMs, historyId: record.id },
          { providerId: usedProvider?.id, platformId: platform.id, durationMs },
        ),
        plainLog(
          'info',
          'storage',
          'ROI 历史记录',
          'roi.history.saved',
          multi ? 'ROI 多 SKU AI 分析结果已写入历史记录' : 'ROI AI 分析结果已写入历史记录',
          { historyId: record.id, productName: record.productName, mode, ...skuMeta },
        ),
      ]);
    } catch (error) {
      if (runToken.current !== token) return;
      const durationMs = Math.round(clockMs() - startedAt);
      const normalized = normalizeAppError(error, { category: 'provider', fallbackMessage: AI_FALLBACK });
      const failedProvider = usedProvider ?? shownProvider;
      setError(
        mode,
        aiFailureText({
          userMessage: normalized.userMessage,
          providerName: failedProvider?.name ?? providerName,
          model: (failedProvider && (failedProvider.llmModel || failedProvider.models?.[0])) || NO_MODEL,
          code: normalized.code,
          statusCode: normalized.statusCode,
          requestId: normalized.providerRequestId,
          detail: normalized.detail,
        }),
      );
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
      plainLog(
        'info',
        'provider',
        mode === 'multi' ? 'ROI 多 SKU AI 分析' : 'ROI AI 分析',
        mode === 'multi' ? 'roi.multi_ai_analysis.cancelled' : 'roi.ai_analysis.cancelled',
        'AI ROI 分析已取消',
        { productName: work.productName, durationMs: Math.round(clockMs() - running.startedAt) },
      ),
    ]);
  };

  return { running, now, readerMode, setReaderMode, requestAnalysis, cancelAnalysis };
}
