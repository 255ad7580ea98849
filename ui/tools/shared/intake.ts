// Taking a picked or dropped picture in as a reference: its real type is read from its first bytes (the
// name and the browser's guess are not trusted), incomplete files are refused, and the bytes are written
// into the workspace so later uploads go through a file the application wrote itself.
import type { AssetRecord } from '../../runtime/records';
import type { ImageHostPort } from './hostPort';
import { sanitizeName } from './outputKinds';
import type { ReferenceImage } from './pipeline';

export const UNSUPPORTED_IMAGE = '仅支持 JPEG、PNG、WebP、GIF 图片。';
export const IMAGE_TOO_LARGE = '参考图上传最大支持 20MB，请压缩或更换图片。';
export const INTAKE_MAX_BYTES = 20 * 1024 * 1024;
export const REFERENCE_SUBDIR = 'references';

export type ImageMime = 'image/jpeg' | 'image/png' | 'image/webp' | 'image/gif';

export interface PickedFile {
  name: string;
  size: number;
  type?: string;
  arrayBuffer(): Promise<ArrayBuffer>;
}

export type IntakeResult = { ok: true; reference: ReferenceImage } | { ok: false; message: string };

const startsWith = (bytes: Uint8Array, signature: readonly number[], offset = 0) =>
  bytes.length >= offset + signature.length && signature.every((byte, i) => bytes[offset + i] === byte);
const ascii = (text: string) => [...text].map((char) => char.charCodeAt(0));

/** The picture type named by the file's own bytes, or nothing. */
export function sniffImageType(bytes: Uint8Array): ImageMime | undefined {
  if (startsWith(bytes, [0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (startsWith(bytes, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (startsWith(bytes, ascii('RIFF')) && startsWith(bytes, ascii('WEBP'), 8)) return 'image/webp';
  if (startsWith(bytes, ascii('GIF87a')) || startsWith(bytes, ascii('GIF89a'))) return 'image/gif';
  return undefined;
}

const PNG_END = [0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82];

/** Whether the file ends where its format says it must: a cut-off download or copy is refused. */
export function isCompleteImage(bytes: Uint8Array, mime: ImageMime): boolean {
  switch (mime) {
    case 'image/png':
      return bytes.length >= 8 + 25 + 12 && startsWith(bytes, PNG_END, bytes.length - PNG_END.length);
    case 'image/jpeg': {
      // Some writers pad after the end marker; look for it near the end.
      for (let i = bytes.length - 2; i >= Math.max(2, bytes.length - 1024); i -= 1)
        if (bytes[i] === 0xff && bytes[i + 1] === 0xd9) return true;
      return false;
    }
    case 'image/gif':
      return bytes.length > 13 && bytes.includes(0x3b, bytes.length - 16);
    case 'image/webp': {
      if (bytes.length < 16) return false;
      const declared = (bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24)) >>> 0;
      return declared + 8 <= bytes.length;
    }
  }
}

const u16be = (b: Uint8Array, i: number) => (b[i] << 8) | b[i + 1];
const u16le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8);
const u24le = (b: Uint8Array, i: number) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16);
const u32be = (b: Uint8Array, i: number) => ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;

/** Width and height from the header, when the header holds them. */
export function readImageSize(bytes: Uint8Array, mime: ImageMime): { width: number; height: number } | undefined {
  const valid = (width: number, height: number) => (width > 0 && height > 0 ? { width, height } : undefined);
  if (mime === 'image/png' && bytes.length >= 24) return valid(u32be(bytes, 16), u32be(bytes, 20));
  if (mime === 'image/gif' && bytes.length >= 10) return valid(u16le(bytes, 6), u16le(bytes, 8));
  if (mime === 'image/webp' && bytes.length >= 30) {
    const chunk = String.fromCharCode(...bytes.slice(12, 16));
    if (chunk === 'VP8X') return valid(u24le(bytes, 24) + 1, u24le(bytes, 27) + 1);
    if (chunk === 'VP8L') {
      const bits = (bytes[21] | (bytes[22] << 8) | (bytes[23] << 16) | (bytes[24] << 24)) >>> 0;
      return valid((bits & 0x3fff) + 1, ((bits >>> 14) & 0x3fff) + 1);
    }
    if (chunk === 'VP8 ') return valid(u16le(bytes, 26) & 0x3fff, u16le(bytes, 28) & 0x3fff);
    return undefined;
  }
  if (mime === 'image/jpeg') {
    let i = 2;
    while (i + 9 < bytes.length) {
      if (bytes[i] !== 0xff) return undefined;
      const marker = bytes[i + 1];
      const length = u16be(bytes, i + 2);
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
        return valid(u16be(bytes, i + 7), u16be(bytes, i + 5));
      i += 2 + length;
    }
  }
  return undefined;
}

/** Checks a picked file; answers its type and size, or the refusal message. */
export function checkPickedImage(
  bytes: Uint8Array,
): { ok: true; mime: ImageMime; width?: number; height?: number } | { ok: false; message: string } {
  if (bytes.length > INTAKE_MAX_BYTES) return { ok: false, message: IMAGE_TOO_LARGE };
  const mime = sniffImageType(bytes);
  if (!mime || !isCompleteImage(bytes, mime)) return { ok: false, message: UNSUPPORTED_IMAGE };
  const size = readImageSize(bytes, mime);
  return size ? { ok: true, mime, ...size } : { ok: true, mime };
}

export interface IntakeOptions {
  nowMs?: number;
  uuid?: () => string;
}

/** Validates a picked file and stores it under the workspace's references folder. */
export async function takeInReferenceFile(
  port: ImageHostPort,
  file: PickedFile,
  options: IntakeOptions = {},
): Promise<IntakeResult> {
  // The size is known before reading: a 30 MB photo is refused without loading it.
  if (file.size > INTAKE_MAX_BYTES) return { ok: false, message: IMAGE_TOO_LARGE };
  const bytes = new Uint8Array(await file.arrayBuffer());
  const checked = checkPickedImage(bytes);
  if (!checked.ok) return checked;
  const saved = await port.saveBinaryAsset(bytes, checked.mime, {
    defaultFilename: `${options.nowMs ?? Date.now()}-${sanitizeName(file.name)}`,
    subdir: REFERENCE_SUBDIR,
  });
  const reference: ReferenceImage = {
    id: `ref_${(options.uuid ?? (() => crypto.randomUUID()))()}`,
    name: file.name,
    mime: checked.mime,
    size: bytes.length,
    localPath: saved.filePath,
    previewUrl: saved.uri,
    file: { name: file.name, type: checked.mime, arrayBuffer: () => Promise.resolve(bytes.slice().buffer) },
  };
  if (checked.width !== undefined) reference.width = checked.width;
  if (checked.height !== undefined) reference.height = checked.height;
  return { ok: true, reference };
}

function mimeOfFormat(format: string | undefined): string {
  const value = (format ?? '').toLowerCase();
  if (/(^|\/)(jpe?g)$/.test(value)) return 'image/jpeg';
  if (/(^|\/)webp$/.test(value)) return 'image/webp';
  if (/(^|\/)gif$/.test(value)) return 'image/gif';
  return 'image/png';
}

/** A gallery asset as a reference, without copying its file. */
export function referenceFromGalleryAsset(
  asset: AssetRecord,
  uuid: () => string = () => crypto.randomUUID(),
): ReferenceImage {
  const lastSegment = (asset.filePath ?? '')
    .split(/[\\/]/)
    .filter((part) => part !== '')
    .pop();
  const bytes = asset.metadata?.bytes;
  const reference: ReferenceImage = {
    id: `gallery_ref_${uuid()}`,
    name: asset.title || lastSegment || 'gallery-image',
    mime: mimeOfFormat(asset.format),
    size: typeof bytes === 'number' && Number.isFinite(bytes) ? bytes : 0,
    localPath: asset.filePath ?? '',
    previewUrl: asset.uri,
  };
  if (asset.width !== undefined) reference.width = asset.width;
  if (asset.height !== undefined) reference.height = asset.height;
  return reference;
}

/** Whether a gallery asset may be offered as a reference. */
export function isReusableGalleryImage(asset: AssetRecord): boolean {
  return (
    asset.type === 'image' &&
    typeof asset.filePath === 'string' &&
    asset.filePath !== '' &&
    !asset.filePath.startsWith('browser-session:') &&
    asset.galleryVisible !== false &&
    asset.reusable !== false &&
    asset.assetRole !== 'temp' &&
    asset.assetRole !== 'draft'
  );
}
