// The SKU sheet bar of the multi-SKU editor (import, CSV and XLSX export, where the last file went) and the
// import preview: the rows to be imported, every unreadable cell marked with its row and column and editable
// in place; "导入" stays disabled while any cell is unreadable, and nothing is applied on cancel.
import { useMemo, useState, type RefObject } from 'react';
import type { PlatformProfile } from '../../core/platformProfiles';
import { money } from './format';
import { computeRoi } from './roi';
import { Dialog } from './RoiHistoryPanel';
import type { PendingSheet, RoiSheets, SheetPlacement } from './sheets/useRoiSheets';
import { problemText, readSkuSheet, type CellProblem } from './sheets/skuSheet';
import './roiSheets.css';

const ACCEPT = '.csv,.xlsx,text/csv,application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

export function SkuSheetBar({
  sheets,
  fileInput,
  rowCount,
}: {
  sheets: Omit<RoiSheets, 'fileInput'>;
  fileInput: RefObject<HTMLInputElement | null>;
  rowCount: number;
}) {
  return (
    <div className="roi-sheet-bar" data-roi-sheet-bar="">
      <input
        ref={fileInput}
        className="roi-file-input"
        type="file"
        accept={ACCEPT}
        data-roi-sheet-file=""
        onChange={sheets.onFileChange}
      />
      <button
        type="button"
        className="ghost"
        disabled={sheets.busy}
        onClick={sheets.pick}
        data-roi-action="sheet-import"
      >
        导入表格
      </button>
      <button
        type="button"
        className="ghost"
        disabled={sheets.busy || rowCount === 0}
        onClick={() => sheets.exportSheet('csv')}
        data-roi-action="sheet-export-csv"
      >
        导出 CSV
      </button>
      <button
        type="button"
        className="ghost"
        disabled={sheets.busy || rowCount === 0}
        onClick={() => sheets.exportSheet('xlsx')}
        data-roi-action="sheet-export-xlsx"
      >
        导出 XLSX
      </button>
      {sheets.savedPath ? (
        <span className="roi-sheet-saved" data-roi-sheet-saved={sheets.savedPath}>
          {`已导出到 ${sheets.savedPath} `}
          <button type="button" className="ghost roi-file" onClick={sheets.reveal}>
            打开所在位置
          </button>
        </span>
      ) : null}
    </div>
  );
}

const cellKey = (sheetRow: number, column: number) => `${sheetRow}:${column}`;

export function SheetImportDialog({
  platform,
  sheet,
  onImport,
  onCancel,
}: {
  platform: PlatformProfile;
  sheet: PendingSheet;
  onImport: (rows: ReturnType<typeof readSkuSheet>['rows'], placement: SheetPlacement, ignored: string[]) => void;
  onCancel: () => void;
}) {
  const [grid, setGrid] = useState(sheet.grid);
  const [placement, setPlacement] = useState<SheetPlacement>('replace');
  // A cell once found unreadable stays an input while it is being fixed.
  const [editing, setEditing] = useState<ReadonlySet<string>>(() => new Set());
  const reading = useMemo(() => readSkuSheet(platform, grid), [platform, grid]);
  const bad = new Map<string, CellProblem>(
    reading.problems.map((problem) => [cellKey(problem.sheetRow, problem.column), problem]),
  );
  const blocked = reading.refusal !== undefined || reading.problems.length > 0 || reading.rows.length === 0;
  const columns = reading.match.matched;
  const edit = (sheetRow: number, column: number, text: string) => {
    setEditing((previous) => new Set(previous).add(cellKey(sheetRow, column)));
    setGrid((previous) =>
      previous.map((cells, index) => {
        if (index !== sheetRow - 1) return cells;
        const next = [...cells];
        next[column] = text;
        return next;
      }),
    );
  };

  return (
    <Dialog
      name="sheet-import"
      eyebrow="SKU SHEET"
      title={`导入 SKU 表格 · ${sheet.fileName}`}
      closeLabel="取消导入"
      onClose={onCancel}
      footer={
        <>
          <div className="roi-sheet-mode" role="radiogroup" aria-label="导入方式">
            <label>
              <input
                type="radio"
                name="roi-sheet-placement"
                checked={placement === 'replace'}
                onChange={() => setPlacement('replace')}
              />
              替换当前 SKU
            </label>
            <label>
              <input
                type="radio"
                name="roi-sheet-placement"
                checked={placement === 'append'}
                onChange={() => setPlacement('append')}
              />
              追加到当前 SKU 之后
            </label>
          </div>
          <button type="button" className="ghost" onClick={onCancel}>
            取消
          </button>
          <button
            type="button"
            disabled={blocked}
            title={blocked ? '请先修正表格中无法识别的单元格' : `导入 ${reading.rows.length} 个 SKU`}
            data-roi-action="sheet-import-confirm"
            onClick={() => onImport(reading.rows, placement, reading.match.ignored)}
          >
            导入
          </button>
        </>
      }
    >
      {reading.refusal ? (
        <p className="roi-field-message" role="alert" data-roi-sheet-refusal="">
          {reading.refusal}
        </p>
      ) : (
        <p className="muted roi-muted" data-roi-sheet-summary="">
          {`${platform.name} · 共 ${reading.rows.length} 行，${reading.problems.length} 个单元格无法识别`}
        </p>
      )}
      {reading.problems.length > 0 ? (
        <ul className="roi-sheet-problems" role="alert" data-roi-sheet-problems="">
          {reading.problems.map((problem) => (
            <li
              key={cellKey(problem.sheetRow, problem.column)}
              data-roi-sheet-problem={cellKey(problem.sheetRow, problem.column)}
            >
              {problemText(problem)}
            </li>
          ))}
        </ul>
      ) : null}
      <ColumnNotes reading={reading} />
      {columns.length > 0 && reading.rows.length > 0 ? (
        <div className="roi-sheet-preview">
          <table data-roi-sheet-preview="">
            <thead>
              <tr>
                <th scope="col">行</th>
                {columns.map((column) => (
                  <th key={column.index} scope="col">
                    {column.header}
                  </th>
                ))}
                <th scope="col">预计净利</th>
              </tr>
            </thead>
            <tbody>
              {reading.rows.map((row) => {
                const rowBad = reading.problems.some((problem) => problem.sheetRow === row.sheetRow);
                return (
                  <tr key={row.sheetRow} data-roi-sheet-row={row.sheetRow}>
                    <th scope="row">{row.sheetRow}</th>
                    {columns.map((column) => {
                      const key = cellKey(row.sheetRow, column.index);
                      const problem = bad.get(key);
                      const text = grid[row.sheetRow - 1]?.[column.index] ?? '';
                      return problem || editing.has(key) ? (
                        <td
                          key={column.index}
                          className={problem ? 'bad' : undefined}
                          title={problem ? problemText(problem) : undefined}
                        >
                          <input
                            type="text"
                            value={text}
                            aria-label={`第 ${row.sheetRow} 行 ${column.header}`}
                            data-roi-sheet-cell={cellKey(row.sheetRow, column.index)}
                            onChange={(event) => edit(row.sheetRow, column.index, event.target.value)}
                          />
                        </td>
                      ) : (
                        <td key={column.index}>{text}</td>
                      );
                    })}
                    <td>{rowBad ? '—' : money(computeRoi(platform, row.values).netProfit)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      ) : null}
      {reading.rows.some((row) => row.warnings.length > 0) ? (
        <ul className="roi-sheet-warnings" data-roi-sheet-warnings="">
          {reading.rows
            .filter((row) => row.warnings.length > 0)
            .map((row) => (
              <li
                key={row.sheetRow}
              >{`第 ${row.sheetRow} 行 · ${row.warnings.join('；')}（导入后在 SKU 卡片中标出，需修正）`}</li>
            ))}
        </ul>
      ) : null}
    </Dialog>
  );
}

function ColumnNotes({ reading }: { reading: ReturnType<typeof readSkuSheet> }) {
  const { match } = reading;
  return (
    <>
      {match.ignored.length > 0 ? (
        <p
          className="roi-sheet-columns"
          data-roi-sheet-ignored=""
        >{`未识别的列（不导入）：${match.ignored.join('、')}`}</p>
      ) : null}
      {match.results.length > 0 ? (
        <p className="roi-sheet-columns">{`结果列（导入后按当前平台重新计算）：${match.results.join('、')}`}</p>
      ) : null}
      {match.missing.length > 0 && !reading.refusal ? (
        <p className="roi-sheet-columns">
          {`表格中没有的字段按平台默认值填入：${match.missing.map((field) => field.label).join('、')}`}
        </p>
      ) : null}
    </>
  );
}
