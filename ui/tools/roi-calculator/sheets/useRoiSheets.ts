// SKU sheets in and out of the multi-SKU editor: a picked CSV or XLSX file read into a preview (nothing is
// applied until the user imports it), and the rows with their results written as CSV or XLSX into the same
// place the cards and reports go, recorded in the gallery like them.
import { useRef, useState, type ChangeEvent } from 'react';
import type { CompareRow } from '../marketplaceCompare';
import { exportedRecords } from '../roiExportFiles';
import { LOG_TOOL_NAME, plainLog, storageLog, type RoiSession } from '../roiSession';
import { exportBaseName, isAbsolutePath } from '../roiTexts';
import type { RoiAgent } from '../useRoiAgent';
import type { RoiCalculation } from '../useRoiCalculation';
import {
  bytesDataUrl,
  readSheetGrid,
  SHEET_DESCRIPTION,
  SHEET_MIME,
  sheetBytes,
  sheetFormatOf,
  type SheetFormat,
  type SheetTable,
} from './sheetBytes';
import { compareSheetTable } from './compareSheet';
import { importedSkuRows, skuSheetTable, type ImportedRow } from './skuSheet';

export const NOT_A_SHEET = '仅支持导入 CSV 或 XLSX 表格。';
export type SheetPlacement = 'replace' | 'append';

export interface PendingSheet {
  fileName: string;
  format: SheetFormat;
  grid: string[][];
}

export const skuSheetFileName = (productName: string, format: SheetFormat): string =>
  `merx-roi-sku-${exportBaseName(productName.trim())}.${format}`;

const errorText = (error: unknown): string => (error instanceof Error && error.message ? error.message : String(error));

export function useRoiSheets(
  session: RoiSession,
  figures: Pick<RoiCalculation, 'computed'>,
  providers: Pick<RoiAgent, 'shownProvider'>,
) {
  const { context, ports, platform, providerId, work, setWork, show, log, toolLog } = session;
  const fileInput = useRef<HTMLInputElement>(null);
  const [pending, setPending] = useState<PendingSheet | null>(null);
  const [busy, setBusy] = useState(false);
  const [savedPath, setSavedPath] = useState('');

  const takeFile = async (file: File) => {
    const format = sheetFormatOf(file.name);
    if (!format) {
      show(NOT_A_SHEET);
      log([
        toolLog(
          'roi.sku_sheet.refused',
          'ROI 多 SKU 表格导入被拒绝：文件类型不支持',
          { fileName: file.name },
          'warning',
        ),
      ]);
      return;
    }
    setBusy(true);
    try {
      const grid = await readSheetGrid(new Uint8Array(await file.arrayBuffer()), format);
      setPending({ fileName: file.name, format, grid });
    } catch (error) {
      show(`表格读取失败：${errorText(error)}`);
      log([
        toolLog(
          'roi.sku_sheet.read_failed',
          'ROI 多 SKU 表格读取失败',
          { fileName: file.name, format, error: errorText(error) },
          'warning',
        ),
      ]);
    } finally {
      setBusy(false);
    }
  };

  const onFileChange = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Cleared so that picking the same file again (after fixing it) is seen as a new choice.
    event.target.value = '';
    if (file) void takeFile(file);
  };

  const apply = (rows: readonly ImportedRow[], placement: SheetPlacement, ignored: readonly string[]) => {
    const sheet = pending;
    const imported = importedSkuRows(rows, () => crypto.randomUUID());
    setWork((previous) => ({ ...previous, rows: placement === 'append' ? [...previous.rows, ...imported] : imported }));
    setPending(null);
    show(`已导入 ${imported.length} 个 SKU`);
    log([
      toolLog('roi.sku_sheet.imported', 'ROI 多 SKU 表格已导入', {
        fileName: sheet?.fileName ?? '',
        format: sheet?.format ?? '',
        rowCount: imported.length,
        placement,
        ignoredColumns: [...ignored],
      }),
    ]);
  };

  interface SheetExport {
    table: SheetTable;
    format: SheetFormat;
    fileName: string;
    /** The gallery title and the export's summary line. */
    title: string;
    summary: string;
    /** The log event's name part (roi.<event>.exported / .export_failed) and what it says. */
    event: string;
    /** What the notice names, and what the log names. */
    what: string;
    logged: string;
    stamp: Record<string, unknown>;
  }

  const saveSheet = async ({ table, format, fileName, title, summary, event, what, logged, stamp }: SheetExport) => {
    setBusy(true);
    try {
      const bytes = await sheetBytes(table, format);
      const path = await ports.saveDataUrl({
        defaultFilename: fileName,
        dataUrl: bytesDataUrl(bytes, SHEET_MIME[format]),
        extension: format,
        description: SHEET_DESCRIPTION[format],
      });
      if (!path) {
        show('已取消保存');
        return;
      }
      const productName = work.productName.trim() || '未命名产品';
      if (isAbsolutePath(path)) {
        context.recordExportedAsset(
          exportedRecords(
            {
              path,
              dataUrl: '',
              title,
              inputSummary: summary,
              prompt: '',
              productName,
              modelName: '',
              platformId: platform.id,
              providerId: providers.shownProvider?.id ?? providerId,
              type: 'document',
              format: format.toUpperCase(),
            },
            (file) => ports.assetUri(file),
          ),
        );
      }
      setSavedPath(path);
      show(`${what}已导出：${path}`);
      log([
        plainLog(
          'info',
          'app',
          LOG_TOOL_NAME,
          `roi.${event}.exported`,
          `ROI ${logged}已导出`,
          { ...stamp, filename: fileName, filePath: path, format: format.toUpperCase() },
          { providerId: providers.shownProvider?.id, platformId: platform.id },
        ),
      ]);
    } catch (error) {
      show('表格导出失败，已写入日志');
      log([
        storageLog(
          LOG_TOOL_NAME,
          `roi.${event}.export_failed`,
          `ROI ${logged}导出失败`,
          'RoiCalculator.exportSheet',
          error,
          {
            ...stamp,
            filename: fileName,
            format: format.toUpperCase(),
          },
        ),
      ]);
    } finally {
      setBusy(false);
    }
  };

  const exportSheet = (format: SheetFormat) => {
    const productName = work.productName.trim() || '未命名产品';
    const count = figures.computed.length;
    return saveSheet({
      table: skuSheetTable(platform, figures.computed),
      format,
      fileName: skuSheetFileName(work.productName, format),
      title: `ROI 多 SKU 表格 · ${productName}`,
      summary: `导出 ${format.toUpperCase()} 表格：${productName}（${count} 个 SKU）`,
      event: 'sku_sheet',
      what: 'SKU 表格',
      logged: '多 SKU 表格',
      stamp: { productName: work.productName, skuMode: work.mode, skuCount: count },
    });
  };

  const exportComparison = (rows: readonly CompareRow[], baseCurrency: string, format: SheetFormat) => {
    const productName = work.productName.trim() || '未命名产品';
    return saveSheet({
      table: compareSheetTable(rows, baseCurrency),
      format,
      fileName: `merx-roi-compare-${exportBaseName(work.productName.trim())}.${format}`,
      title: `ROI 全平台对比 · ${productName}`,
      summary: `导出 ${format.toUpperCase()} 表格：${productName}（${rows.length} 个平台，${baseCurrency}）`,
      event: 'compare_sheet',
      what: '全平台对比表',
      logged: '全平台对比表',
      stamp: { productName: work.productName, platformCount: rows.length, currency: baseCurrency },
    });
  };

  const reveal = async () => {
    if (!savedPath || !isAbsolutePath(savedPath) || !ports.canReveal()) {
      show('当前预览环境不支持打开本地路径');
      return;
    }
    try {
      show((await ports.revealPath(savedPath)) ? '已在文件管理器中定位导出文件' : '当前预览环境不支持打开本地路径');
    } catch (error) {
      show('打开文件位置失败，已写入日志');
      log([
        storageLog(
          LOG_TOOL_NAME,
          'roi.sku_sheet.reveal_failed',
          '打开 SKU 表格位置失败',
          'RoiCalculator.revealSkuSheet',
          error,
          {
            path: savedPath,
          },
        ),
      ]);
    }
  };

  return {
    fileInput,
    pending,
    busy,
    savedPath,
    pick: () => fileInput.current?.click(),
    onFileChange,
    takeFile,
    apply,
    cancel: () => setPending(null),
    exportSheet: (format: SheetFormat) => void exportSheet(format),
    exportComparison: (rows: readonly CompareRow[], baseCurrency: string, format: SheetFormat) =>
      void exportComparison(rows, baseCurrency, format),
    reveal: () => void reveal(),
  };
}

export type RoiSheets = ReturnType<typeof useRoiSheets>;
