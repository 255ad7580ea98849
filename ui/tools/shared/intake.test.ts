import { describe, expect, it } from 'vitest';
import type { AssetRecord } from '../../runtime/records';
import { TINY_PNG } from '../../../e2e/fakeProvider.mjs';
import { createLoopbackPort } from './testing/loopbackPort';
import {
  isReusableGalleryImage,
  readImageSize,
  referenceFromGalleryAsset,
  sniffImageType,
  takeInReferenceFile,
  type PickedFile,
} from './intake';

const png = new Uint8Array(TINY_PNG);
const jpeg = new Uint8Array([
  0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x20, 0x00, 0x40, 0x01, 0x01,
  0x11, 0x00, 0xff, 0xd9,
]);
const gif = new Uint8Array([...'GIF89a'].map((c) => c.charCodeAt(0)).concat([0x03, 0x00, 0x02, 0x00, 0, 0, 0, 0x3b]));
const svg = new TextEncoder().encode('<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"></svg>');

function webpLossless(width: number, height: number): Uint8Array {
  const bytes = new Uint8Array(30);
  bytes.set(
    [...'RIFF'].map((c) => c.charCodeAt(0)),
    0,
  );
  bytes.set([22, 0, 0, 0], 4);
  bytes.set(
    [...'WEBPVP8L'].map((c) => c.charCodeAt(0)),
    8,
  );
  const bits = (width - 1) | ((height - 1) << 14);
  bytes.set([0x2f, bits & 0xff, (bits >>> 8) & 0xff, (bits >>> 16) & 0xff, (bits >>> 24) & 0xff], 20);
  return bytes;
}

function file(name: string, bytes: Uint8Array, type = 'image/png', size = bytes.length): PickedFile {
  return { name, size, type, arrayBuffer: () => Promise.resolve(bytes.slice().buffer) };
}

describe('taking in a picked picture', () => {
  it.each([
    ['a PNG', png, 'image/png', 1, 1],
    ['a JPEG', jpeg, 'image/jpeg', 64, 32],
    ['a GIF', gif, 'image/gif', 3, 2],
    ['a WebP', webpLossless(5, 7), 'image/webp', 5, 7],
  ])('accepts %s and reads its size from the header', async (_name, bytes, mime, width, height) => {
    const port = createLoopbackPort({ keys: {}, workspaceDir: '/ws' });
    const result = await takeInReferenceFile(port, file('照片 1.bin', bytes, 'application/octet-stream'), {
      nowMs: 1700000000000,
      uuid: () => 'u',
    });
    expect(result).toMatchObject({
      ok: true,
      reference: { id: 'ref_u', name: '照片 1.bin', mime, width, height, size: bytes.length },
    });
    expect(port.saved.map((item) => item.path)).toEqual(['/ws/references/1-1700000000000-照片-1.bin']);
  });

  it.each([
    ['a text file named .png', new TextEncoder().encode('hello, not a picture'), '仅支持 JPEG、PNG、WebP、GIF 图片。'],
    ['a zero-byte file', new Uint8Array(0), '仅支持 JPEG、PNG、WebP、GIF 图片。'],
    ['an SVG', svg, '仅支持 JPEG、PNG、WebP、GIF 图片。'],
    ['a truncated PNG', png.slice(0, png.length - 20), '仅支持 JPEG、PNG、WebP、GIF 图片。'],
    ['a JPEG without its end marker', jpeg.slice(0, jpeg.length - 2), '仅支持 JPEG、PNG、WebP、GIF 图片。'],
  ])('refuses %s without writing anything', async (_name, bytes, message) => {
    const port = createLoopbackPort({ keys: {} });
    expect(await takeInReferenceFile(port, file('x.png', bytes))).toEqual({ ok: false, message });
    expect(port.saved).toEqual([]);
  });

  it('refuses a 30 MB photo by its size, before reading it', async () => {
    const port = createLoopbackPort({ keys: {} });
    let read = false;
    const big: PickedFile = {
      name: 'big.png',
      size: 30 * 1024 * 1024,
      type: 'image/png',
      arrayBuffer: () => ((read = true), Promise.resolve(new ArrayBuffer(0))),
    };
    expect(await takeInReferenceFile(port, big)).toEqual({
      ok: false,
      message: '参考图上传最大支持 20MB，请压缩或更换图片。',
    });
    expect(read).toBe(false);
  });

  it('names the type by the bytes, not the file name', () => {
    expect(sniffImageType(svg)).toBeUndefined();
    expect(sniffImageType(png)).toBe('image/png');
    expect(readImageSize(png.slice(0, 10), 'image/png')).toBeUndefined();
  });
});

describe('gallery assets as references', () => {
  const asset = (overrides: Partial<AssetRecord>): AssetRecord => ({
    id: 'asset_1',
    type: 'image',
    title: '',
    uri: 'merx-asset://x',
    createdAt: '2026-01-01T00:00:00.000Z',
    filePath: '/ws/generated/a.webp',
    ...overrides,
  });

  it.each([
    [{ format: 'image/jpeg', title: '封面' }, '封面', 'image/jpeg'],
    [{ format: 'webp' }, 'a.webp', 'image/webp'],
    [{ format: 'gif', filePath: '' }, 'gallery-image', 'image/gif'],
    [{ format: 'bmp' }, 'a.webp', 'image/png'],
  ])('%j → name %s, type %s', (overrides, name, mime) => {
    const reference = referenceFromGalleryAsset(asset(overrides), () => 'g');
    expect([reference.id, reference.name, reference.mime]).toEqual(['gallery_ref_g', name, mime]);
  });

  it('takes the byte count from the metadata when it is a number', () => {
    expect(referenceFromGalleryAsset(asset({ metadata: { bytes: 2048 } })).size).toBe(2048);
    expect(referenceFromGalleryAsset(asset({ metadata: { bytes: '2048' } })).size).toBe(0);
  });

  it.each([
    [{}, true],
    [{ type: 'video' }, false],
    [{ filePath: 'browser-session:a.png' }, false],
    [{ galleryVisible: false }, false],
    [{ reusable: false }, false],
    [{ assetRole: 'temp' }, false],
    [{ assetRole: 'draft' }, false],
  ])('%j is offered: %s', (overrides, offered) => {
    expect(isReusableGalleryImage(asset(overrides))).toBe(offered);
  });
});
