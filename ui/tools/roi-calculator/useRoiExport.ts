// Exports: the diagnosis card image and the HTML report, of the current work or of a history record, the copied
// summary, and showing an exported file in the file manager; each export is recorded in the gallery.
import { useState } from 'react';
import { exportFormatOf, exportLayoutOf } from './roiExport';
import { exportedRecords, saveCardFile, saveReportFile, type Exportable, type ExportRecord } from './roiExportFiles';
import { cardProductName, rebuildHistoryRecord, type RoiHistoryView } from './roiHistory';
import { LOG_TOOL_NAME, plainLog, storageLog, type RoiSession } from './roiSession';
import {
  historyCardFileName,
  historyReportFileName,
  isAbsolutePath,
  liveCardFileName,
  liveReportFileName,
  multiSummaryText,
  singleSummaryText,
} from './roiTexts';
import { summarizeSkuValues } from './skuRows';
import type { RoiAgent } from './useRoiAgent';
import type { RoiCalculation } from './useRoiCalculation';

// Exports need valid figures, not an analysis: the figures are computed here, and an analysis joins the card,
// the report and the summary when one has been run.
export const INVALID_SINGLE_EXPORT = '存在无效字段，请先修正标红的字段后再导出或复制摘要。';
export const INVALID_MULTI_EXPORT = '有 SKU 存在无效字段，请先修正标红的字段后再导出或复制摘要。';
export const NO_SKU_EXPORT = '还没有 SKU，请先添加 SKU 后再导出或复制摘要。';
const HISTORY_SCOPE = 'ROI 历史记录';

export function useRoiExport(
  session: RoiSession,
  providers: Pick<RoiAgent, 'shownProvider' | 'modelName'>,
  figures: RoiCalculation,
  viewById: (id: string) => RoiHistoryView | undefined,
) {
  const { context, ports, platform, providerId, work, show, setError, log } = session;
  const { shownProvider, modelName } = providers;
  const { result, issues, diagnosis, computed, aggregate, multiDiagnosis, template } = figures;
  const [layoutId, setLayoutId] = useState('business');
  const [formatId, setFormatId] = useState('png-portrait');
  const layout = exportLayoutOf(layoutId);
  const format = exportFormatOf(formatId);
  const currentAnalysis = work.mode === 'multi' ? work.multiAnalysis : work.analysis;
  const blockedBy =
    work.mode === 'multi'
      ? computed.length === 0
        ? NO_SKU_EXPORT
        : computed.some((row) => row.issues.length > 0)
          ? INVALID_MULTI_EXPORT
          : ''
      : issues.length > 0
        ? INVALID_SINGLE_EXPORT
        : '';
  const requireValid = (): boolean => {
    if (blockedBy === '') return true;
    setError(work.mode, blockedBy);
    return false;
  };

  const saveCard = (item: Exportable, fileName: string) => saveCardFile(ports, item, fileName, layout, format);
  const saveReport = (item: Exportable, fileName: string) => saveReportFile(ports, item, fileName, layout);
  const recordExport = (input: ExportRecord) =>
    context.recordExportedAsset(exportedRecords(input, (path) => ports.assetUri(path)));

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

  const rebuiltExportable = (id: string): Exportable | undefined => {
    const view = viewById(id);
    if (!view) return undefined;
    const rebuilt = rebuildHistoryRecord(view);
    return {
      productName: view.productName,
      platform: rebuilt.platform,
      template: rebuilt.template,
      values: rebuilt.values,
      result: rebuilt.result,
      diagnosis: rebuilt.diagnosis,
      rows: rebuilt.rows,
      analysis: rebuilt.aiAnalysis,
    };
  };

  const liveStamp = { productName: work.productName, skuMode: work.mode };
  const liveSource = { providerId: shownProvider?.id, platformId: platform.id };
  const activeId = work.mode === 'multi' ? work.activeMultiId : work.activeId;

  const exportLiveCard = async () => {
    if (!requireValid()) return;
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
      if (activeId && viewById(activeId)) context.updateRoiHistory(activeId, { cardExportName: path });
      show('诊断卡片已保存');
      const exported = {
        ...liveStamp,
        filename: fileName,
        filePath: path,
        width: format.width,
        height: format.height,
        format: format.extension.toUpperCase(),
        layout: layout.id,
      };
      log([
        plainLog(
          'info',
          'app',
          LOG_TOOL_NAME,
          'roi.card.exported',
          'ROI 诊断卡片已保存并写入画廊',
          exported,
          liveSource,
        ),
      ]);
    } catch (error) {
      show('导出失败，已写入日志');
      log([
        storageLog(
          LOG_TOOL_NAME,
          'roi.card.export_failed',
          'ROI 诊断卡片导出失败',
          'RoiCalculator.exportDiagnosisCard',
          error,
          { exportType: format.extension.toUpperCase(), filename: fileName, ...liveStamp },
        ),
      ]);
    }
  };

  const exportLiveReport = async () => {
    if (!requireValid()) return;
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
        recordExport({
          path,
          dataUrl: '',
          title: `ROI 完整报告 · ${item.productName}`,
          inputSummary: `导出 HTML 报告：${item.productName}`,
          prompt: item.analysis,
          productName: item.productName,
          modelName,
          platformId: platform.id,
          providerId: shownProvider?.id ?? providerId,
          type: 'document',
          format: 'HTML',
        });
      }
      if (activeId && viewById(activeId)) context.updateRoiHistory(activeId, { pdfExportName: path });
      show('完整报告已导出');
      const exported = { ...liveStamp, filename: fileName, exportType: 'HTML', layout: layout.id };
      log([
        plainLog('info', 'app', LOG_TOOL_NAME, 'roi.report.exported', 'ROI 完整 HTML 报告已导出', exported, liveSource),
      ]);
    } catch (error) {
      show('完整报告导出失败，已写入日志');
      log([
        storageLog(
          LOG_TOOL_NAME,
          'roi.report.export_failed',
          'ROI 完整 HTML 报告导出失败',
          'RoiCalculator.exportPdfReport',
          error,
          { exportType: 'HTML', filename: fileName, ...liveStamp },
        ),
      ]);
    }
  };

  const copySummary = async () => {
    if (!requireValid()) return;
    const text =
      work.mode === 'multi'
        ? multiSummaryText({
            productName: work.productName,
            platform,
            aggregate,
            rows: computed,
            analysis: work.multiAnalysis,
          })
        : singleSummaryText({
            productName: work.productName,
            platform,
            result,
            conversionRate: work.values.conversionRate ?? 0,
            analysis: work.analysis,
          });
    try {
      await ports.copyText(text);
      show('摘要已复制');
      log([plainLog('info', 'app', LOG_TOOL_NAME, 'roi.summary.copied', 'ROI AI 分析摘要已复制', liveStamp)]);
    } catch (error) {
      show('复制失败，已写入日志');
      log([
        storageLog(
          LOG_TOOL_NAME,
          'roi.summary.copy_failed',
          'ROI AI 分析摘要复制失败',
          'RoiCalculator.copySummary',
          error,
          liveStamp,
        ),
      ]);
    }
  };

  const exportHistoryCard = (id: string) => {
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
        const exported = {
          historyId: id,
          mode: view.mode,
          filename: fileName,
          filePath: path,
          format: format.extension.toUpperCase(),
          layout: layout.id,
        };
        log([
          plainLog(
            'info',
            'app',
            HISTORY_SCOPE,
            'roi.history_card.re_exported',
            'ROI 历史诊断卡片已重新导出',
            exported,
            {
              providerId: view.providerId,
              platformId: view.platformId,
            },
          ),
        ]);
      } catch (error) {
        show('历史卡片导出失败，已写入日志');
        log([
          storageLog(
            HISTORY_SCOPE,
            'roi.history_card.re_export_failed',
            'ROI 历史诊断卡片重新导出失败',
            'RoiCalculator.exportHistoryDiagnosisCard',
            error,
            { historyId: id, exportType: format.extension.toUpperCase(), filename: fileName },
          ),
        ]);
      }
    })();
  };

  const exportHistoryReport = (id: string) => {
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
          recordExport({
            path,
            dataUrl: '',
            title: `ROI 历史完整报告 · ${view.productName}`,
            inputSummary: `历史重新导出 HTML 报告：${view.productName}`,
            prompt: view.aiAnalysis,
            productName: view.productName,
            modelName: view.modelName || '未记录模型',
            platformId: view.platformId,
            providerId: view.providerId,
            type: 'document',
            format: 'HTML',
          });
        }
        context.updateRoiHistory(id, { pdfExportName: path });
        show('历史完整报告已重新导出');
        log([
          plainLog('info', 'app', HISTORY_SCOPE, 'roi.history_report.exported', 'ROI 历史完整 HTML 报告已重新导出', {
            historyId: id,
            mode: view.mode,
            filename: fileName,
            exportType: 'HTML',
            layout: layout.id,
          }),
        ]);
      } catch (error) {
        show('历史完整报告导出失败，已写入日志');
        log([
          storageLog(
            HISTORY_SCOPE,
            'roi.history_report.export_failed',
            'ROI 历史完整 HTML 报告重新导出失败',
            'RoiCalculator.exportHistoryPdfReport',
            error,
            { historyId: id, exportType: 'HTML', filename: fileName },
          ),
        ]);
      }
    })();
  };

  const reveal = async (path: string) => {
    const unavailable = () => {
      show('当前预览环境不支持打开本地路径');
      log([
        plainLog(
          'warning',
          'app',
          HISTORY_SCOPE,
          'roi.history_file.reveal_unavailable',
          '当前环境无法打开 ROI 历史导出文件位置',
          {
            path,
          },
        ),
      ]);
    };
    // Only an absolute path is handed to the file manager; a bare name (a download) has no place to show.
    if (!isAbsolutePath(path) || !ports.canReveal()) {
      unavailable();
      return;
    }
    try {
      const shown = await ports.revealPath(path);
      if (shown) {
        show('已在文件管理器中定位导出文件');
        log([
          plainLog('info', 'app', HISTORY_SCOPE, 'roi.history_file.revealed', '已打开 ROI 历史导出文件位置', { path }),
        ]);
      } else {
        unavailable();
      }
    } catch (error) {
      show('打开文件位置失败，已写入日志');
      log([
        storageLog(
          HISTORY_SCOPE,
          'roi.history_file.reveal_failed',
          '打开 ROI 历史导出文件位置失败',
          'RoiCalculator.revealHistoryFile',
          error,
          { path },
        ),
      ]);
    }
  };

  const exportDisabled = blockedBy !== '';
  return {
    layout,
    format,
    setLayoutId,
    setFormatId,
    exportDisabled,
    exportTitle: (ready: string) => (exportDisabled ? blockedBy : ready),
    exportLiveCard,
    exportLiveReport,
    copySummary,
    exportHistoryCard,
    exportHistoryReport,
    reveal,
  };
}
