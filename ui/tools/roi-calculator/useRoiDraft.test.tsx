// @vitest-environment jsdom
// The form's draft: when it is taken up, announced and written.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../../core/logEntries';
import { getPlatformProfile, platformDefaults, type PlatformProfile } from '../../core/platformProfiles';
import { toolDraftKey, writeToolDraft } from '../shared/drafts';
import { ROI_DRAFT_CONFIG, type RoiDraft } from './roiDraft';
import { draftFromWork, freshWork, type Work } from './roiSession';
import { useRoiDraft } from './useRoiDraft';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type DraftState = ReturnType<typeof useRoiDraft>;
const jd = getPlatformProfile('京东');
const amazon = getPlatformProfile('amazon');
const STORED_AT = '2026-01-01T00:00:00.000Z';

function Harness({
  platform,
  log,
  report,
}: {
  platform: PlatformProfile;
  log: (entries: LogEntry[]) => void;
  report: (state: DraftState) => void;
}) {
  report(useRoiDraft(platform, 'apimart', log));
  return null;
}

let root: Root;
let logged: LogEntry[];
const log = (entries: LogEntry[]) => logged.push(...entries);
const report = vi.fn<(state: DraftState) => void>();
const latest = () => report.mock.calls[report.mock.calls.length - 1][0];
function render(platform: PlatformProfile) {
  act(() => {
    root.render(<Harness platform={platform} log={log} report={report} />);
  });
}
function edit(next: Partial<Work>) {
  act(() => {
    latest().setWork((previous) => ({ ...previous, ...next }));
  });
}
const wait = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });
const stored = (): RoiDraft | null => {
  const raw = localStorage.getItem(toolDraftKey(ROI_DRAFT_CONFIG));
  return raw === null ? null : (JSON.parse(raw) as RoiDraft);
};
const storeDraftOn = (platform: PlatformProfile, next: Partial<Work>) => {
  const work = { ...freshWork(platform), ...next };
  writeToolDraft(ROI_DRAFT_CONFIG, draftFromWork(work, platform.id, 'apimart', STORED_AT));
};
const events = () => logged.map((entry) => entry.event);

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  logged = [];
  report.mockClear();
  root = createRoot(document.createElement('div'));
});
afterEach(() => {
  act(() => root.unmount());
  vi.useRealTimers();
});

describe('useRoiDraft', () => {
  it.each([
    ['once typing pauses', () => wait(250)],
    ['at once when the view goes away', () => act(() => root.unmount())],
    ['at once when the page is hidden', () => act(() => void window.dispatchEvent(new Event('pagehide')))],
  ])('writes an edit %s, and nothing before', (_name, finish) => {
    render(jd);
    wait(1000);
    expect(stored()).toBeNull();
    edit({ productName: '杯子', mode: 'multi' });
    wait(249);
    expect(stored()).toBeNull();
    finish();
    expect(stored()).toMatchObject({
      platformId: '京东',
      providerId: 'apimart',
      productName: '杯子',
      skuMode: 'multi',
    });
  });

  it('takes up the draft of the marketplace it opens on, announces it once and leaves it stored as it was', () => {
    storeDraftOn(jd, { productName: '杯子', mode: 'multi', analysis: '结论', activeId: 'h1' });
    render(jd);
    render(jd);
    wait(1000);
    expect(latest()).toMatchObject({ openedFromDraft: true, restoredNow: false });
    expect(latest().work).toMatchObject({
      platformId: '京东',
      productName: '杯子',
      mode: 'multi',
      analysis: '结论',
      activeId: 'h1',
    });
    expect(events()).toEqual(['roi.draft.restored']);
    expect(stored()?.updatedAt).toBe(STORED_AT);
  });

  it.each([
    ['takes up the draft made there', true, { productName: '亚马逊杯', mode: 'single' as const }],
    ['starts over on its fees, keeping the name and the mode', false, { productName: '杯子', mode: 'multi' as const }],
  ])('on a change of marketplace %s, and stores the work for it at once', (_name, drafted, expected) => {
    if (drafted) storeDraftOn(amazon, { productName: '亚马逊杯' });
    render(jd);
    expect(latest().openedFromDraft).toBe(false);
    edit({ productName: '杯子', mode: 'multi' });
    render(amazon);
    expect(report.mock.calls.some(([state]) => state.restoredNow)).toBe(drafted);
    expect(latest().work).toMatchObject({ platformId: 'amazon', ...expected });
    if (!drafted) expect(latest().work.values).toEqual(platformDefaults(amazon));
    expect(events()).toEqual(drafted ? ['roi.draft.restored'] : []);
    expect(stored()).toMatchObject({ platformId: 'amazon', productName: expected.productName, skuMode: expected.mode });
  });

  it('discards the stored draft', () => {
    storeDraftOn(jd, { productName: '杯子' });
    render(jd);
    act(() => {
      latest().discard();
    });
    expect(stored()).toBeNull();
  });
});
