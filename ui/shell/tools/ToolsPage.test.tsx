// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOCAL_STATE_KEY } from '../../core/bridge/localDocument';
import { setToolViewLoadersForTests } from './views';
import { MainApp } from '../MainApp';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

async function renderToolsPage() {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root.render(<MainApp />));
  await act(async () => {
    await vi.waitFor(() => expect(container.querySelector('[data-runtime-ready="true"]')).not.toBeNull());
  });
  await act(async () => container.querySelector<HTMLButtonElement>('.nav-item[data-page="tools"]')?.click());
  // The page's code loads on first use; each poll lets React commit what arrived.
  await vi.waitFor(
    async () => {
      await act(async () => undefined);
      expect(container.querySelector('[data-tool-card]')).not.toBeNull();
    },
    { timeout: 10_000 },
  );
}

const storedEvents = (): string[] =>
  ((JSON.parse(localStorage.getItem(LOCAL_STATE_KEY) ?? '{}') as { logs?: Array<{ event: string }> }).logs ?? []).map(
    (entry) => entry.event,
  );

beforeEach(() => localStorage.clear());
afterEach(() => {
  setToolViewLoadersForTests(null);
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

describe('tools page', () => {
  it('shows one card per registered tool with reserved tools disabled and the closing note', async () => {
    await renderToolsPage();
    const cards = [...container.querySelectorAll('[data-tool-card]')];
    expect(cards).toHaveLength(7);
    const video = container.querySelector('[data-tool-card="image-to-video"]');
    expect(video?.querySelector<HTMLButtonElement>('button.primary')?.disabled).toBe(true);
    // The preset video agent is bound to the video tools, so the reserved card names it.
    expect([...(video?.querySelectorAll('.tag') ?? [])].map((tag) => tag.textContent)).toEqual([
      '视频工具',
      '长任务预留',
      '批量',
      '商品视频脚本 Agent',
      '功能预留',
    ]);
    expect(container.textContent).toContain('当前没有运行中的工具');
    expect(container.textContent).toContain('工具会在独立桌面窗口中打开');
  });

  it('opens a tool inside the main window with its coming panel, and back to the list', async () => {
    // Every enabled tool has its view now; a loader table without this tool's view stands for one not built yet.
    setToolViewLoadersForTests({});
    await renderToolsPage();
    await act(async () => container.querySelector<HTMLButtonElement>('[data-tool-inline="text-to-image"]')?.click());
    expect(
      container.querySelector('[data-inline-tool="text-to-image"] [data-tool-coming="text-to-image"]'),
    ).not.toBeNull();
    const back = [...container.querySelectorAll('button')].find((button) => button.textContent === '返回工具列表');
    await act(async () => back?.click());
    expect(container.querySelectorAll('[data-tool-card]')).toHaveLength(7);
  });

  it('without a host, opening a tool asks the browser for a window named after the tool and tracks it', async () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    await renderToolsPage();
    await act(async () => container.querySelector<HTMLButtonElement>('[data-tool-open="roi-calculator"]')?.click());
    await act(async () => {
      await vi.waitFor(() => expect(container.querySelector('[data-tool-dock="roi-calculator"]')).not.toBeNull());
    });
    expect(open).toHaveBeenCalledWith('/?toolId=roi-calculator', 'tool-roi-calculator', 'width=1280,height=820');
    expect(container.querySelector('[data-tool-open="roi-calculator"]')?.textContent).toBe('聚焦窗口');
    expect(container.textContent).toContain('当前运行 1 个工具');
    await vi.waitFor(() =>
      expect(storedEvents()).toEqual(
        expect.arrayContaining(['tool_window.open_requested', 'tool_window.opened_or_focused']),
      ),
    );
  });
});
