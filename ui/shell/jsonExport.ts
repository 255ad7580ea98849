// The JSON export routine shared by the pages: indented JSON, UTF-8, Base64, then the native save dialog.
import { saveDataUrlWithDialog } from '../core/bridge';

export function jsonDataUrl(data: unknown): string {
  const bytes = new TextEncoder().encode(JSON.stringify(data, null, 2));
  let binary = '';
  for (let index = 0; index < bytes.length; index += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(index, index + 0x8000));
  }
  return `data:application/json;base64,${btoa(binary)}`;
}

/** Answers the saved path, or nothing when the user cancelled the dialog. */
export async function exportJsonWithDialog(
  data: unknown,
  options: { defaultFilename: string; description: string },
): Promise<string | null | undefined> {
  return saveDataUrlWithDialog({
    defaultFilename: options.defaultFilename,
    dataUrl: jsonDataUrl(data),
    extension: 'json',
    description: options.description,
  });
}

/** "2025-01-02T03:04:05.678Z" → "2025-01-02T03-04-05-678Z", usable in a file name. */
export function fileTimestamp(date: Date = new Date()): string {
  return date.toISOString().replace(/[:.]/g, '-');
}
