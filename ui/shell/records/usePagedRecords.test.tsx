// @vitest-environment jsdom
import { act, useEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { RuntimeRecordFilters, RuntimeRecordPayload } from '../../core/bridge';
import type { LogEntry } from '../../core/logEntries';

const bridge = vi.hoisted(() => ({
  countRuntimeRecords: vi.fn(async (_kind: string, _filters?: RuntimeRecordFilters): Promise<number> => 0),
  queryRuntimeRecords: vi.fn(
    async (_kind: string, _filters?: RuntimeRecordFilters): Promise<RuntimeRecordPayload[]> => [],
  ),
}));
vi.mock('../../core/bridge', async (original) => ({
  ...(await original<typeof import('../../core/bridge')>()),
  ...bridge,
}));

const { usePagedRecords } = await import('./usePagedRecords');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Row {
  id: string;
}
type Paged = ReturnType<typeof usePagedRecords<Row, string>>;

const LOG_TEXT = {
  scope: '测试',
  pageSlowMessage: 'slow page',
  pageSource: 'Test.page',
  pageFailedEvent: 'test.page_query_failed',
  pageFailedMessage: 'page failed',
  countSlowMessage: 'slow count',
  countSource: 'Test.count',
};
const rows = (from: number, count: number): Row[] =>
  Array.from({ length: count }, (_, index) => ({ id: `r${from + index}` }));
const fromRecords = (records: RuntimeRecordPayload[]) => records as unknown as Row[];
const keepOrder = (list: Row[]) => list;

let root: Root;
let latest: Paged;
let logged: LogEntry[];
const loadMore = vi.fn(async (_filters: RuntimeRecordFilters) => undefined);

function Harness({ filters, held, keep }: { filters: RuntimeRecordFilters; held: Row[]; keep?: boolean }) {
  const paged = usePagedRecords<Row, string>({
    kind: 'task',
    filters,
    sort: 'newest',
    pageSize: 2,
    matching: held,
    held,
    fromRecords,
    sortRecords: keepOrder,
    onLoadMore: loadMore,
    log: (entries) => logged.push(...entries),
    logText: LOG_TEXT,
    keepCountWhileCounting: keep,
  });
  useEffect(() => {
    latest = paged;
  });
  return null;
}

async function draw(props: { filters: RuntimeRecordFilters; held: Row[]; keep?: boolean }) {
  await act(async () => root.render(<Harness {...props} />));
}

beforeEach(() => {
  vi.clearAllMocks();
  logged = [];
  root = createRoot(document.createElement('div'));
});
afterEach(() => act(() => root.unmount()));

describe('usePagedRecords', () => {
  it('reads each page at its offset, loading into the held list the pages not held yet', async () => {
    const filters = { query: 'a' };
    bridge.countRuntimeRecords.mockResolvedValue(6);
    bridge.queryRuntimeRecords.mockImplementation(
      async (_kind, options = {}) => rows(options.offset ?? 0, 2) as unknown as RuntimeRecordPayload[],
    );
    await draw({ filters, held: rows(0, 2) });
    const page = (offset: number) => ({ offset, limit: 2, query: 'a', sort: 'newest' });
    expect(bridge.queryRuntimeRecords).toHaveBeenLastCalledWith('task', page(0));
    expect(latest.pages).toBe(3);

    await act(async () => latest.goToPage(3));
    expect(loadMore).toHaveBeenCalledWith(page(4));
    expect(bridge.queryRuntimeRecords).toHaveBeenLastCalledWith('task', page(4));
    expect(latest.shown.map((row) => row.id)).toEqual(['r4', 'r5']);

    // New filters start again at the first page.
    await draw({ filters: { query: 'b' }, held: rows(0, 2) });
    expect(latest.page).toBe(1);
  });

  it('ignores the answer of a query the page has moved on from', async () => {
    let answerFirst: (records: RuntimeRecordPayload[]) => void = () => undefined;
    bridge.queryRuntimeRecords
      .mockImplementationOnce(() => new Promise((resolve) => (answerFirst = resolve)))
      .mockResolvedValueOnce(rows(10, 1) as unknown as RuntimeRecordPayload[]);
    await draw({ filters: { query: 'old' }, held: [] });
    expect(latest.pageLoading).toBe(true);
    await draw({ filters: { query: 'new' }, held: [] });
    await act(async () => answerFirst(rows(90, 2) as unknown as RuntimeRecordPayload[]));
    expect(latest.shown.map((row) => row.id)).toEqual(['r10']);
    expect(latest.pageLoading).toBe(false);
  });

  it('falls back to the held records and logs when the page or the count fails', async () => {
    bridge.queryRuntimeRecords.mockRejectedValue(new Error('page down'));
    bridge.countRuntimeRecords.mockRejectedValue(new Error('count down'));
    await draw({ filters: {}, held: rows(0, 3) });
    expect(latest.shown.map((row) => row.id)).toEqual(['r0', 'r1']);
    expect(latest.matchCount).toBeNull();
    expect(logged.map((entry) => [entry.event, entry.source])).toEqual([
      ['test.page_query_failed', 'Test.page'],
      ['runtime.records_count_failed', 'Test.count'],
    ]);
  });

  it.each([
    { keep: false, whileCounting: null },
    { keep: true, whileCounting: 7 },
  ])(
    'shows $whileCounting as the count while new filters are counted (keep: $keep)',
    async ({ keep, whileCounting }) => {
      bridge.countRuntimeRecords.mockResolvedValueOnce(7).mockImplementationOnce(() => new Promise(() => undefined));
      await draw({ filters: { query: 'a' }, held: [], keep });
      expect(latest.matchCount).toBe(7);
      await draw({ filters: { query: 'b' }, held: [], keep });
      expect(latest.matchCount).toBe(whileCounting);
    },
  );

  it.each([
    { name: 'a short batch', count: 9999, batches: [500, 500, 3], offsets: [0, 500, 1000] },
    { name: 'the known count', count: 1000, batches: [500, 500, 500], offsets: [0, 500] },
  ])('reads every matching record in batches until $name', async ({ count, batches, offsets }) => {
    bridge.countRuntimeRecords.mockResolvedValue(count);
    bridge.queryRuntimeRecords.mockResolvedValue([]);
    const filters = { status: 'failed' };
    await draw({ filters, held: [] });
    bridge.queryRuntimeRecords.mockReset();
    let next = 0;
    for (const size of batches) {
      const from = next;
      bridge.queryRuntimeRecords.mockResolvedValueOnce(rows(from, size) as unknown as RuntimeRecordPayload[]);
      next += size;
    }
    let all: Row[] = [];
    await act(async () => {
      all = await latest.queryAllMatching();
    });
    expect(bridge.queryRuntimeRecords.mock.calls.map(([, options]) => options?.offset)).toEqual(offsets);
    const first = { offset: 0, limit: 500, status: 'failed', sort: 'newest' };
    expect(bridge.queryRuntimeRecords).toHaveBeenCalledWith('task', first);
    expect(all).toHaveLength(batches.slice(0, offsets.length).reduce((sum, size) => sum + size, 0));
  });
});
