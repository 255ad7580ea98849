// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../../core/logEntries';

const bridge = vi.hoisted(() => ({
  countRuntimeRecords: vi.fn(async () => 0),
  queryRuntimeRecords: vi.fn(async () => [] as unknown[]),
  clearRuntimeRecords: vi.fn(async () => true),
  pruneRuntimeLogs: vi.fn(async () => undefined as { deletedLogs: number; remainingLogs: number } | undefined),
}));
vi.mock('../../core/bridge', async (original) => ({
  ...(await original<typeof import('../../core/bridge')>()),
  ...bridge,
}));

const { LogsPage } = await import('./LogsPage');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let container: HTMLDivElement;

const entry = (id: string, extra: Partial<LogEntry> = {}): LogEntry => ({
  id,
  createdAt: '2025-01-01T00:00:00.000Z',
  level: 'info',
  category: 'app',
  event: 'app.test',
  scope: '测试',
  message: id,
  ...extra,
});

async function render(props: {
  logs?: LogEntry[];
  patchPreferences?: (patch: object) => void;
  log?: (entries: LogEntry[]) => void;
  onReplaceLogs?: (logs: LogEntry[], more: boolean) => void;
}) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () =>
    root.render(
      <LogsPage
        logs={props.logs ?? []}
        retentionDays={3}
        enableDebugLogs
        patchPreferences={props.patchPreferences ?? (() => undefined)}
        hasMore={false}
        loadingMore={false}
        onLoadMore={async () => undefined}
        onHideLoaded={() => undefined}
        onReplaceLogs={props.onReplaceLogs ?? (() => undefined)}
        log={props.log ?? (() => undefined)}
      />,
    ),
  );
}

const button = (label: string) =>
  [...container.querySelectorAll('button')].find((item) => item.textContent?.trim() === label) as HTMLButtonElement;

afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('LogsPage', () => {
  it.each([
    ['9', 7],
    ['0', 1],
    ['2.7', 2],
  ])('retention days typed as %s store %s', async (typed, stored) => {
    const patchPreferences = vi.fn();
    await render({ patchPreferences });
    const field = container.querySelector('input[type="number"]') as HTMLInputElement;
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(field, typed);
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    expect(patchPreferences).toHaveBeenLastCalledWith({ logRetentionDays: stored });
  });

  it('reports a copy without clipboard support as a failure', async () => {
    const log = vi.fn();
    const clipboard = Object.getOwnPropertyDescriptor(navigator, 'clipboard');
    Object.defineProperty(navigator, 'clipboard', { configurable: true, value: undefined });
    await render({ logs: [entry('a')], log });
    await act(async () => (container.querySelector('.logs-row') as HTMLButtonElement).click());
    await act(async () => button('复制详情').click());
    const failed = log.mock.calls
      .flat(2)
      .find((item: LogEntry) => item.event === 'logs.copy_selected_failed') as LogEntry;
    expect(failed.detail).toBe('当前环境不支持剪贴板写入。');
    if (clipboard) Object.defineProperty(navigator, 'clipboard', clipboard);
  });

  it('fails a prune without an answer and clears through a confirmation, keeping the audit entry', async () => {
    const log = vi.fn();
    const onReplaceLogs = vi.fn();
    await render({ logs: [entry('a')], log, onReplaceLogs });
    await act(async () => button('清理旧日志').click());
    expect(container.querySelector('[role="alertdialog"]')?.textContent).toContain(
      '系统日志保留 3 天，调试和高频成功日志最多保留 3 天。',
    );
    await act(async () => button('确认').click());
    const pruneFailure = log.mock.calls
      .flat(2)
      .find((item: LogEntry) => item.event === 'logs.local_records_prune_failed') as LogEntry;
    expect(pruneFailure.detail).toBe('当前运行环境未返回日志清理结果。');

    await act(async () => button('清空本地日志').click());
    await act(async () => button('取消').click());
    expect(bridge.clearRuntimeRecords).not.toHaveBeenCalled();
    await act(async () => button('清空本地日志').click());
    await act(async () => button('确认').click());
    expect(bridge.clearRuntimeRecords).toHaveBeenCalledWith('log');
    expect(onReplaceLogs).toHaveBeenCalledWith([], false);
    expect(log.mock.calls.flat(2).some((item: LogEntry) => item.event === 'logs.local_records_cleared')).toBe(true);
  });
});
