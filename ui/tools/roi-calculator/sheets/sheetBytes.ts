// Spreadsheet files in and out: a table of labelled columns written as CSV (UTF-8 with a byte order mark, so
// spreadsheet programs read Chinese headers) or XLSX, and a CSV or XLSX file read back as a grid of cell texts.
// The parsing and writing libraries are loaded on first use, so they stay out of the start bundle.

export type SheetFormat = 'csv' | 'xlsx';

export interface SheetColumn {
  key: string;
  label: string;
}

export type SheetCell = string | number;

export interface SheetTable {
  columns: readonly SheetColumn[];
  rows: readonly Record<string, SheetCell>[];
}

export const SHEET_MIME: Record<SheetFormat, string> = {
  csv: 'text/csv;charset=utf-8',
  xlsx: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet',
};

export const SHEET_DESCRIPTION: Record<SheetFormat, string> = {
  csv: 'CSV 表格',
  xlsx: 'Excel 表格',
};

const BOM = '\uFEFF';

/** The format a file name says it is, or nothing for any other file. */
export function sheetFormatOf(fileName: string): SheetFormat | undefined {
  const lower = fileName.trim().toLowerCase();
  if (lower.endsWith('.csv') || lower.endsWith('.txt')) return 'csv';
  if (lower.endsWith('.xlsx')) return 'xlsx';
  return undefined;
}

const cellOf = (row: Record<string, SheetCell>, key: string): SheetCell => row[key] ?? '';

/** The bytes of the table as a file of `format`: a header row of the labels, then one row per table row. */
export async function sheetBytes(table: SheetTable, format: SheetFormat): Promise<Uint8Array> {
  const header = table.columns.map((column) => column.label);
  const body = table.rows.map((row) => table.columns.map((column) => cellOf(row, column.key)));
  if (format === 'csv') {
    const { default: Papa } = await import('papaparse');
    const text = Papa.unparse({ fields: header, data: body }, { newline: '\r\n' });
    return new TextEncoder().encode(`${BOM}${text}\r\n`);
  }
  const { default: writeXlsxFile } = await import('write-excel-file/browser');
  const headerRow = header.map((label) => ({ value: label, fontWeight: 'bold' as const }));
  const bodyRows = body.map((cells) =>
    cells.map((cell) => (typeof cell === 'number' ? { value: cell, type: Number } : { value: cell, type: String })),
  );
  const blob = await writeXlsxFile([headerRow, ...bodyRows]).toBlob();
  return new Uint8Array(await blob.arrayBuffer());
}

// A CSV saved by a Chinese spreadsheet program is often GB18030 (GBK) rather than UTF-8.
function decodeText(bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('gb18030').decode(bytes);
  }
}

const cellText = (cell: unknown): string => {
  if (cell === null || cell === undefined) return '';
  if (cell instanceof Date) return Number.isNaN(cell.getTime()) ? '' : cell.toISOString().slice(0, 10);
  if (typeof cell === 'boolean') return cell ? 'TRUE' : 'FALSE';
  if (typeof cell === 'number') return String(cell);
  return typeof cell === 'string' ? cell : '';
};

const isBlankRow = (row: readonly string[]): boolean => row.every((cell) => cell.trim() === '');

/**
 * The first sheet of a file as rows of cell texts, empty rows left out. Numbers in an XLSX file come as the
 * text stored in the file, so nothing is rounded on the way in.
 */
export async function readSheetGrid(bytes: Uint8Array, format: SheetFormat): Promise<string[][]> {
  if (format === 'csv') {
    const { default: Papa } = await import('papaparse');
    const parsed = Papa.parse<string[]>(decodeText(bytes), { skipEmptyLines: 'greedy' });
    return parsed.data.map((row) => row.map(cellText)).filter((row) => !isBlankRow(row));
  }
  const { readSheet } = await import('read-excel-file/browser');
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
  const data = await readSheet<string>(buffer, { parseNumber: (text) => text, trim: false });
  return data.map((row) => row.map(cellText)).filter((row) => !isBlankRow(row));
}

/** The bytes as a base64 data address, the form the save dialog takes. */
export function bytesDataUrl(bytes: Uint8Array, mime: string): string {
  let binary = '';
  for (let index = 0; index < bytes.length; index += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  }
  return `data:${mime};base64,${btoa(binary)}`;
}
