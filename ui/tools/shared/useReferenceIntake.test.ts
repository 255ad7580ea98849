// @vitest-environment jsdom
// The reference intake hook: which offered files are read, what the tool is handed, and how refusals,
// failed reads, the file chooser and the gallery picker are routed.
import { act, createElement } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { TINY_PNG } from '../../../e2e/fakeProvider.mjs';
import type { LogEntry } from '../../core/logEntries';
import type { AssetRecord } from '../../runtime/records';
import type { ImageHostPort } from './hostPort';
import type { ReferenceImage } from './pipeline';
import { testToolHost } from './testing/testHost';
import {
  NOT_A_PICTURE,
  useReferenceIntake,
  type IntakeBatch,
  type ReferenceIntake,
  type ReferenceIntakeOptions,
} from './useReferenceIntake';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Target = 'list' | 'field';

let root: Root | undefined;
let intake: ReferenceIntake<Target>;
let notices: string[];
let toolLog: [string, string, string | undefined][];
let hostLog: LogEntry[];
let accepted: { taken: ReferenceImage[]; batch: IntakeBatch<Target> }[];
let imported: [AssetRecord[], Target][];
let saved: string[];

const savingPort = (): Partial<ImageHostPort> => ({
  saveBinaryAsset: (bytes, contentType, target) => {
    saved.push(target.defaultFilename);
    const filePath = `/w/${target.defaultFilename}`;
    return Promise.resolve({ filePath, bytes: bytes.length, contentType, uri: `merx-asset:/${filePath}` });
  },
});

function render(overrides: Partial<ReferenceIntakeOptions<Target>> = {}, port: Partial<ImageHostPort> = savingPort()) {
  const options: ReferenceIntakeOptions<Target> = {
    context: { host: testToolHost(port), log: (entries) => hostLog.push(...entries) },
    toolId: 'text-to-image',
    toolName: '营销生图',
    eventPrefix: 'marketing_image',
    source: 'MarketingImageTool',
    readFailure: '参考图读取失败。',
    noPictureMessage: '上传文件中没有可用图片',
    notify: (text) => notices.push(text),
    log: (event, message, level) => toolLog.push([event, message, level]),
    room: () => 8,
    accept: (taken, batch) => accepted.push({ taken, batch }),
    importAssets: (assets, target) => imported.push([assets, target]),
    ...overrides,
  };
  function Probe() {
    intake = useReferenceIntake(options);
    return createElement('input', { ref: intake.fileInput, type: 'file', onChange: intake.onPick });
  }
  const container = document.createElement('div');
  root = createRoot(container);
  act(() => root?.render(createElement(Probe)));
  return container.querySelector('input') as HTMLInputElement;
}

const png = (name: string, type = 'image/png') => new File([new Uint8Array(TINY_PNG)], name, { type });
const text = (name: string) => new File(['hello'], name, { type: 'text/plain' });
const take = (files: File[], target: Target = 'list') => act(() => intake.takeFiles(files, target));

beforeEach(() => {
  notices = [];
  toolLog = [];
  hostLog = [];
  accepted = [];
  imported = [];
  saved = [];
  URL.createObjectURL = vi.fn((file: Blob) => `blob:${(file as File).name}`);
});
afterEach(() => {
  act(() => root?.unmount());
  root = undefined;
});

describe('useReferenceIntake reading offered files', () => {
  it.each([
    ['every picture when there is room', 8, ['a.png', 'b.png', 'c.png']],
    ['only as many as the room', 2, ['a.png', 'b.png']],
    ['the first picture for a single field', 1, ['a.png']],
    ['nothing without room', 0, []],
  ])('reads %s', async (_label, room, names) => {
    render({ room: () => room });
    const offered = [text('notes.txt'), png('a.png'), png('b.png', ''), png('c.png')];
    await take(offered);
    expect(saved.map((name) => name.replace(/^\d+-/, ''))).toEqual(names);
    if (names.length === 0) return expect(accepted).toEqual([]);
    expect(accepted).toHaveLength(1);
    const [{ taken, batch }] = accepted;
    const shown = taken.map((reference) => [reference.name, reference.previewUrl, reference.mime]);
    expect(shown).toEqual(names.map((name) => [name, `blob:${name}`, 'image/png']));
    expect(batch).toEqual({ target: 'list', offered, pictures: offered.slice(1), chosen: offered.slice(1) });
  });

  it('skips a refused picture with its message and keeps the others', async () => {
    render();
    await take([new File(['not really'], 'fake.png', { type: 'image/png' }), png('real.png')]);
    expect(notices).toEqual(['仅支持 JPEG、PNG、WebP、GIF 图片。']);
    expect(accepted[0].taken.map((reference) => reference.name)).toEqual(['real.png']);
  });

  it.each([
    ['the default notice', undefined, NOT_A_PICTURE],
    [
      'the tool notice',
      (offered: File[]) => `已跳过：${offered.map((file) => file.name).join('、')}`,
      '已跳过：notes.txt',
    ],
  ])('reports an intake without pictures with %s', async (_label, noPictureNotice, expected) => {
    render({ noPictureNotice });
    await take([text('notes.txt')]);
    expect(notices).toEqual([expected]);
    expect(toolLog).toEqual([['marketing_image.reference_upload_skipped', '上传文件中没有可用图片', 'warning']]);
    expect(saved).toEqual([]);
  });

  it('stops at a failed save, reports it and logs it from the view', async () => {
    const saveBinaryAsset = vi.fn(() => Promise.reject(new Error('disk full')));
    render({}, { saveBinaryAsset });
    await take([png('a.png'), png('b.png')]);
    expect(saveBinaryAsset).toHaveBeenCalledTimes(1);
    expect(accepted).toEqual([]);
    expect(notices).toHaveLength(1);
    expect(hostLog).toEqual([
      expect.objectContaining({
        level: 'error',
        category: 'storage',
        event: 'marketing_image.reference_failed',
        source: 'MarketingImageTool.handleFiles',
        message: notices[0],
      }),
    ]);
  });

  it.each([
    ['refused before looking', { refuse: (target: Target) => target === 'list' }],
    ['refused by the choice', { choose: () => undefined }],
  ])('reads nothing when %s', async (_label, overrides) => {
    render(overrides);
    await take([png('a.png')]);
    expect(saved).toEqual([]);
    expect(accepted).toEqual([]);
  });

  it('reads only what the tool chose and tells it what was offered', async () => {
    render({ choose: (pictures) => pictures.filter((file) => file.name !== 'held.png') });
    const offered = [png('held.png'), png('new.png')];
    await take(offered, 'field');
    expect(accepted[0].taken.map((reference) => reference.name)).toEqual(['new.png']);
    expect(accepted[0].batch).toEqual({ target: 'field', offered, pictures: offered, chosen: [offered[1]] });
  });
});

describe('useReferenceIntake routing', () => {
  const pick = async (input: HTMLInputElement, files: File[]) => {
    Object.defineProperty(input, 'files', { value: files, configurable: true });
    await act(async () => {
      input.dispatchEvent(new Event('change', { bubbles: true }));
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  };

  const pickCases: [string, Target | undefined, Target | undefined, Target | undefined][] = [
    ['the target the chooser was opened for', 'field', 'list', 'field'],
    ['the default target when none asked', undefined, 'list', 'list'],
    ['nowhere without a target', undefined, undefined, undefined],
  ];
  it.each(pickCases)('sends a picked file to %s', async (_label, chosen, defaultTarget, expected) => {
    const input = render({ defaultTarget });
    const click = vi.spyOn(input, 'click').mockImplementation(() => undefined);
    if (chosen) intake.chooseFile(chosen);
    expect(click).toHaveBeenCalledTimes(chosen ? 1 : 0);
    await pick(input, [png('a.png')]);
    expect(accepted.map(({ batch }) => batch.target)).toEqual(expected ? [expected] : []);
  });

  it('takes a drop into its target and lets drags hover', async () => {
    render();
    const drop = { preventDefault: vi.fn(), dataTransfer: { files: [png('a.png')] } };
    await act(async () => {
      intake.dropOn('field')(drop as never);
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
    expect(drop.preventDefault).toHaveBeenCalled();
    expect(accepted.map(({ batch }) => batch.target)).toEqual(['field']);
    const over = { preventDefault: vi.fn() };
    intake.allowDrop(over as never);
    expect(over.preventDefault).toHaveBeenCalled();
  });

  it('opens the gallery for a target and hands the import to it once', () => {
    render();
    const asset = { id: 'asset_1' } as AssetRecord;
    act(() => intake.importGallery([asset]));
    expect(imported).toEqual([]);
    act(() => intake.openGallery('field'));
    expect(intake.galleryTarget).toBe('field');
    act(() => intake.importGallery([asset]));
    expect(intake.galleryTarget).toBeNull();
    expect(imported).toEqual([[[asset], 'field']]);
    act(() => intake.openGallery('list'));
    act(() => intake.closeGallery());
    expect(intake.galleryTarget).toBeNull();
  });
});
