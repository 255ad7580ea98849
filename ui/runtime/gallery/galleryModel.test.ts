import { describe, expect, it } from 'vitest';
import type { AssetRecord } from '../records';
import {
  assetFileLabel,
  assetToolId,
  assetToolName,
  createdAfterFor,
  filterGalleryAssets,
  galleryCounts,
  galleryToolChoices,
  isGalleryVisible,
  isReusableReference,
  relocatableFileName,
  relocatedAsset,
  type GalleryFilters,
} from './galleryModel';

const asset = (extra: Partial<AssetRecord>): AssetRecord => ({
  id: 'asset_1',
  type: 'image',
  title: '主图',
  uri: '',
  createdAt: '2025-01-10T00:00:00.000Z',
  ...extra,
});

describe('isGalleryVisible', () => {
  it.each<[string, Partial<AssetRecord>, boolean]>([
    ['final without a file path', { assetRole: 'final' }, true],
    ['generated without role or path', { source: 'generated' }, false],
    ['generated with a path', { source: 'generated', filePath: '/ws/a.png' }, true],
    ['generated with a session path', { source: 'generated', filePath: 'browser-session:a.png' }, true],
    ['an export', { source: 'export' }, true],
    ['export role', { assetRole: 'export' }, true],
    ['reusable', { reusable: true }, true],
    ['reusable false even when final', { reusable: false, assetRole: 'final', filePath: '/ws/a.png' }, false],
    ['hidden from the gallery', { galleryVisible: false, source: 'export' }, false],
    ['temporary', { assetRole: 'temp', reusable: true }, false],
    ['draft', { assetRole: 'draft', source: 'export' }, false],
    ['no source, role or flags', {}, false],
  ])('%s → %s', (_name, extra, expected) => {
    expect(isGalleryVisible(asset(extra))).toBe(expected);
  });
});

describe('isReusableReference', () => {
  it.each<[string, Partial<AssetRecord>, boolean]>([
    ['an image on disk', { filePath: '/ws/a.png' }, true],
    ['a video on disk', { type: 'video', filePath: '/ws/a.mp4' }, false],
    ['a session image', { filePath: 'browser-session:a.png' }, false],
    ['a hidden image', { filePath: '/ws/a.png', galleryVisible: false }, false],
    ['a draft image', { filePath: '/ws/a.png', assetRole: 'draft' }, false],
  ])('%s → %s', (_name, extra, expected) => {
    expect(isReusableReference(asset(extra))).toBe(expected);
  });
});

describe('derived values', () => {
  it.each<[Partial<AssetRecord>, string, string]>([
    [{ toolId: 'main-image' }, 'main-image', '电商套图生成'],
    [{ metadata: { toolId: 'text-to-image' } }, 'text-to-image', '营销生图'],
    [{ metadata: { toolId: 'old-tool', toolName: '旧工具' } }, 'old-tool', '旧工具'],
    [{ source: 'export' }, 'local-export', '本地导出'],
    [{}, 'unknown-tool', '未知工具'],
    [{ toolId: '  ', toolName: '自定义' }, 'unknown-tool', '自定义'],
  ])('%j → %s / %s', (extra, id, name) => {
    expect(assetToolId(asset(extra))).toBe(id);
    expect(assetToolName(asset(extra))).toBe(name);
  });

  it.each<[Partial<AssetRecord>, boolean, string]>([
    [{ filePath: '/ws/a.png' }, true, '文件缺失'],
    [{ filePath: '/ws/a.png' }, false, '本地文件'],
    [{ filePath: 'browser-session:a.png' }, false, '临时路径'],
    [{ filePath: '  ' }, false, '缺失路径'],
    [{}, false, '缺失路径'],
  ])('file label of %j (missing %s) → %s', (extra, missing, label) => {
    expect(assetFileLabel(asset(extra), missing)).toBe(label);
  });

  it.each([
    ['/home/li/ws/a.png', 'a.png'],
    ['C:\\shop\\out\\主图 1.JPG ', '主图 1.JPG'],
    ['/home/li/ws/noextension', undefined],
    ['', undefined],
    [undefined, undefined],
  ])('relocatable name of %s → %s', (path, name) => {
    expect(relocatableFileName(path)).toBe(name);
  });
});

describe('filterGalleryAssets', () => {
  const now = Date.parse('2025-01-31T00:00:00.000Z');
  const base: GalleryFilters = {
    category: 'all',
    toolId: 'all',
    search: '',
    createdAfter: createdAfterFor(30, now),
    sort: 'newest',
  };
  const list = [
    asset({ id: 'new', createdAt: '2025-01-30T00:00:00.000Z', toolId: 'main-image', productName: '夏季防晒衣' }),
    asset({ id: 'old', createdAt: '2024-12-01T00:00:00.000Z', toolId: 'main-image' }),
    asset({ id: 'video', type: 'video', createdAt: '2025-01-20T00:00:00.000Z', metadata: { toolId: 'text-to-video' } }),
    asset({
      id: 'export',
      type: 'image',
      source: 'export',
      createdAt: '2025-01-25T00:00:00.000Z',
      title: 'Alpha 导出',
      tags: ['Promo'],
    }),
  ];
  it.each<[string, Partial<GalleryFilters>, string[]]>([
    ['older than the day range is hidden', {}, ['new', 'export', 'video']],
    ['every day with 0', { createdAfter: createdAfterFor(0, now) }, ['new', 'export', 'video', 'old']],
    ['images exclude exports', { category: 'image' }, ['new']],
    ['exports', { category: 'export' }, ['export']],
    ['videos', { category: 'video' }, ['video']],
    ['tool from metadata', { toolId: 'text-to-video' }, ['video']],
    ['search in product name', { search: '防晒' }, ['new']],
    ['search in tags, any case', { search: ' PROMO ' }, ['export']],
    ['oldest first', { sort: 'oldest' }, ['video', 'export', 'new']],
  ])('%s', (_name, extra, ids) => {
    expect(filterGalleryAssets(list, { ...base, ...extra }).map((item) => item.id)).toEqual(ids);
  });

  it('counts categories and path warnings', () => {
    expect(galleryCounts(list, new Set())).toEqual({ all: 4, image: 2, video: 1, export: 1, pathWarnings: 4 });
    expect(galleryCounts(list, new Set(['new'])).pathWarnings).toBe(1);
  });

  it('offers registry tools and any other tool met', () => {
    const choices = galleryToolChoices([asset({ toolId: 'legacy-tool', toolName: '旧工具' })]);
    expect(choices[0]).toEqual({ id: 'roi-calculator', name: 'ROI / 利润计算器' });
    expect(choices.at(-1)).toEqual({ id: 'legacy-tool', name: '旧工具' });
  });
});

describe('relocatedAsset', () => {
  it('points the asset at the new file and keeps the old path', () => {
    const moved = relocatedAsset(asset({ filePath: '/old/a.png', metadata: { runId: 'r1' } }), '/new/a.png', {
      relocatedAt: 't',
    });
    expect(moved.filePath).toBe('/new/a.png');
    expect(moved.uri).toBe('asset://localhost/%2Fnew%2Fa.png');
    expect(moved.metadata).toEqual({ runId: 'r1', previousFilePath: '/old/a.png', relocatedAt: 't' });
  });
});
