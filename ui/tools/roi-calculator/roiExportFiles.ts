// Writing an export: drawing the diagnosis card or building the HTML report, saving it through the save dialog,
// and the task and gallery asset each export is recorded as.
import type { PlatformProfile } from '../../core/platformProfiles';
import type { AssetRecord, TaskRecord } from '../../runtime/records';
import type { RoiFeeTemplate } from './feeTemplates';
import type { RoiDiagnosis, RoiResult } from './roi';
import { buildReportHtml, drawDiagnosisCard, textDataUrl, type ExportFormat, type ExportLayout } from './roiExport';
import { ROI_TOOL_ID, ROI_TOOL_NAME } from './roiHistory';
import type { RoiPorts } from './roiPorts';
import { keyAdviceItems } from './roiTexts';
import type { SkuResultRow } from './skuRows';
import { localDate, localTime } from '../../core/localTime';

/** What a card or a report is made from, of the current work or of a history record. */
export interface Exportable {
  productName: string;
  platform: PlatformProfile;
  template: RoiFeeTemplate;
  values: Record<string, number>;
  result: RoiResult;
  diagnosis: RoiDiagnosis;
  rows: readonly SkuResultRow[];
  analysis: string;
}

export interface ExportRecord {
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
}

/** Draws the diagnosis card and saves it through the save dialog; the path is empty when the user cancelled. */
export async function saveCardFile(
  ports: RoiPorts,
  item: Exportable,
  fileName: string,
  layout: ExportLayout,
  format: ExportFormat,
) {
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
    date: localDate(new Date()),
  });
  const path = await ports.saveDataUrl({
    defaultFilename: fileName,
    dataUrl,
    extension: format.extension,
    description: format.description,
  });
  return { path, dataUrl };
}

// Inside the desktop host the report is placed with the save dialog (in the workspace's exports folder),
// so it has a path to reveal; a plain browser receives it as a download known only by its name.
export async function saveReportFile(ports: RoiPorts, item: Exportable, fileName: string, layout: ExportLayout) {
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
    generatedAt: localTime(new Date()),
  });
  const dataUrl = textDataUrl(html, 'text/html;charset=utf-8');
  const path = await ports.saveDataUrl({
    defaultFilename: fileName,
    dataUrl,
    extension: 'html',
    description: 'HTML 报告',
  });
  return { path, dataUrl };
}

/** The finished task and the gallery asset an export is recorded as. */
export function exportedRecords(
  input: ExportRecord,
  assetUri: (path: string) => string,
): { task: TaskRecord; asset: AssetRecord } {
  const createdAt = new Date().toISOString();
  const taskId = `task_${crypto.randomUUID()}`;
  const assetId = `asset_${crypto.randomUUID()}`;
  const sizes = input.width !== undefined ? { width: input.width, height: input.height } : {};
  const shared = {
    toolId: ROI_TOOL_ID,
    toolName: ROI_TOOL_NAME,
    platformId: input.platformId,
    providerId: input.providerId,
    prompt: input.prompt,
    productName: input.productName,
    modelName: input.modelName,
    format: input.format,
    ...sizes,
    ...(input.path ? { filePath: input.path } : {}),
  };
  const task: TaskRecord = {
    id: taskId,
    status: 'succeeded',
    progress: 100,
    createdAt,
    updatedAt: createdAt,
    durationMs: 0,
    inputSummary: input.inputSummary,
    outputAssetIds: [assetId],
    ...shared,
  };
  const asset: AssetRecord = {
    id: assetId,
    taskId,
    type: input.type,
    title: input.title,
    uri: input.path ? assetUri(input.path) : input.dataUrl,
    createdAt,
    source: 'export',
    assetRole: 'export',
    reusable: true,
    galleryVisible: true,
    metadata: { toolId: ROI_TOOL_ID, toolName: ROI_TOOL_NAME },
    ...shared,
  };
  return { task, asset };
}
