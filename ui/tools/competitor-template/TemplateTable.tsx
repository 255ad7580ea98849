// The competitor-template tool's task table: one row per picture pair, each cell taking its picture by the
// file chooser, a drop or the gallery, and the row's requirement, result and actions.
import {
  isRowComplete,
  shortId,
  slotName,
  type RowSlot,
  type TemplateReference,
  type TemplateResult,
  type TemplateRow,
} from './competitorModel';
import type { UploadHints } from './referencePolicy';
import type { ReferenceIntake } from '../shared/useReferenceIntake';

/** Where a picture goes: one cell of a row, or the default picture one. */
export type UploadTarget = { rowId: string; slot: RowSlot } | { rowId: 'default-source'; slot: 'source' };

interface TemplateTableProps {
  rows: TemplateRow[];
  hints: UploadHints;
  /** Whether the provider and storage let a complete row run. */
  rowReady: boolean;
  intake: Pick<ReferenceIntake<UploadTarget>, 'allowDrop' | 'dropOn' | 'chooseFile' | 'openGallery'>;
  onPreviewReference: (reference: TemplateReference, title: string) => void;
  onPreviewResult: (result: TemplateResult) => void;
  onRemove: (target: UploadTarget) => void;
  onRequirement: (rowId: string, requirement: string) => void;
  onGenerate: (row: TemplateRow, position: number) => void;
  onDelete: (rowId: string) => void;
}

export function TemplateTable(props: TemplateTableProps) {
  const {
    rows,
    hints,
    rowReady,
    intake,
    onPreviewReference,
    onPreviewResult,
    onRemove,
    onRequirement,
    onGenerate,
    onDelete,
  } = props;
  const cell = (row: TemplateRow, position: number, slot: RowSlot) => {
    const reference = row[slot];
    const name = slotName(slot);
    return (
      <td
        className="upload-cell"
        data-slot={slot}
        onDragOver={intake.allowDrop}
        onDrop={intake.dropOn({ rowId: row.id, slot })}
      >
        {reference ? (
          <div className="ref-thumb">
            {reference.previewUrl ? (
              <img
                src={reference.previewUrl}
                alt={reference.name}
                onClick={() => onPreviewReference(reference, `第 ${position} 行 · ${name} · ${reference.name}`)}
              />
            ) : (
              <span>{reference.name}</span>
            )}
            <button type="button" title={`移除${name}`} onClick={() => onRemove({ rowId: row.id, slot })}>
              ×
            </button>
          </div>
        ) : (
          <button
            type="button"
            className="upload-empty"
            title={`上传${name}`}
            onClick={() => intake.chooseFile({ rowId: row.id, slot })}
          >
            <span>{slot === 'source' ? hints.sourceHint : hints.templateHint}</span>
            <span className="muted">点击上传或拖拽到这里</span>
          </button>
        )}
        <div className="cell-actions">
          <button type="button" onClick={() => intake.chooseFile({ rowId: row.id, slot })}>
            {reference ? `从本地替换${name}` : `从本地上传${name}`}
          </button>
          <button type="button" onClick={() => intake.openGallery({ rowId: row.id, slot })}>
            从画廊选择{name}
          </button>
        </div>
      </td>
    );
  };

  return (
    <table className="template-table">
      <thead>
        <tr>
          <th>图一素材</th>
          <th>图二竞品图</th>
          <th>补充要求</th>
          <th>生成结果</th>
          <th />
        </tr>
      </thead>
      <tbody>
        {rows.map((row, index) => {
          const position = index + 1;
          const result = row.result;
          const canRun = isRowComplete(row) && rowReady && result.state !== 'running';
          return (
            <tr key={row.id} data-testid="template-row" data-state={result.state}>
              {cell(row, position, 'source')}
              {cell(row, position, 'template')}
              <td>
                <textarea
                  placeholder="例如：将图一素材中的衣服穿到图二竞品图人物身上；保留图二姿态、光影和背景，不复制 Logo。"
                  value={row.requirement}
                  onChange={(event) => onRequirement(row.id, event.target.value)}
                />
                <span className="muted">第 {position} 行</span>
              </td>
              <td
                className="result-cell"
                title={
                  result.errorSummary || (result.taskId ? `${result.title} · 任务 ${result.taskId}` : result.title)
                }
              >
                {result.state === 'ready' && result.sourceUrl ? (
                  <img src={result.sourceUrl} alt={result.title} onClick={() => onPreviewResult(result)} />
                ) : (
                  <span>
                    {result.state === 'running'
                      ? ' 生成中'
                      : result.state === 'failed'
                        ? ' 生成失败'
                        : ` 待生成 ${position}`}
                  </span>
                )}
                {result.state === 'failed' && result.errorSummary && (
                  <small className="row-error">{result.errorSummary}</small>
                )}
                {result.taskId && <small className="muted">任务 {shortId(result.taskId)}</small>}
              </td>
              <td className="row-actions">
                <button
                  type="button"
                  data-testid="template-generate-row"
                  title={
                    canRun
                      ? result.state === 'ready'
                        ? '重新生成这一行'
                        : '生成这一行'
                      : '请上传图一素材和图二竞品图，并确认图片 Provider、本地存储已就绪'
                  }
                  disabled={result.state === 'running'}
                  onClick={() => onGenerate(row, position)}
                >
                  {result.state === 'ready' ? '重新生成' : '生成'}
                </button>
                <button
                  type="button"
                  title={rows.length > 1 ? '删除这一行' : '至少保留 1 行任务'}
                  disabled={rows.length <= 1}
                  onClick={() => onDelete(row.id)}
                >
                  删除
                </button>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
