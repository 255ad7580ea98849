// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOCAL_STATE_KEY } from '../core/bridge/localDocument';
import { MainApp } from './MainApp';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

async function render() {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root.render(<MainApp />));
  await act(async () => {
    await vi.waitFor(() => expect(container.querySelector('[data-runtime-ready="true"]')).not.toBeNull());
  });
}

const shell = () => container.querySelector('.app-shell') as HTMLElement;
const navButtons = () => [...container.querySelectorAll<HTMLButtonElement>('.nav-item')];
// The tasks page is its own chunk: the click is settled once that chunk has loaded.
const openTasksPage = () =>
  act(async () => {
    navButtons()[2].click();
    await import('./TasksPage');
  });

beforeEach(() => localStorage.clear());
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('main window frame', () => {
  it('becomes ready without a host and shows the six pages in order', async () => {
    await render();
    expect(navButtons().map((button) => button.textContent)).toEqual([
      '首页',
      '电商工具箱',
      '任务记录',
      '画廊',
      '系统日志',
      '系统设置',
    ]);
    expect(container.querySelector('.app-header h1')?.textContent).toBe('首页');
    expect(container.querySelector('.runtime-badge')?.textContent).toBe('LOCAL');
    expect(container.querySelector('.key-status')?.textContent).toBe('未配置 Key');
  });

  it('reports at start-up, without a host, that the desktop diagnostics are unavailable', async () => {
    await render();
    await act(async () => {
      await vi.waitFor(() => {
        const stored = JSON.parse(localStorage.getItem(LOCAL_STATE_KEY) ?? '{}') as {
          logs?: Array<{ event: string; level: string; metadata?: unknown }>;
        };
        expect(stored.logs?.find((entry) => entry.event === 'system.runtime_diagnostics_unavailable')).toMatchObject({
          level: 'warning',
          metadata: { runtime: 'browser-fallback' },
        });
      });
    });
  });

  it('navigates from the sidebar, collapsing it', async () => {
    await render();
    await openTasksPage();
    expect(container.querySelector('.app-header h1')?.textContent).toBe('任务记录');
    expect(container.querySelector('.app-header p')?.textContent).toBe('追踪本机任务状态、进度和产物写入情况');
    expect(shell().classList.contains('sidebar-collapsed')).toBe(true);
    expect(container.querySelector('.empty-state')?.textContent).toBe('还没有任务，去工具箱提交一次批量生成。');
  });

  it('shows stored tasks with their explanation, and renders provider text as text', async () => {
    localStorage.setItem(
      LOCAL_STATE_KEY,
      JSON.stringify({
        tasks: [
          {
            id: 'task_a',
            toolId: 'main-image',
            toolName: '电商套图生成',
            platformId: 'amazon',
            providerId: 'apimart',
            status: 'failed',
            progress: 40,
            createdAt: '2025-01-01T00:00:00.000Z',
            updatedAt: '2025-01-01T00:00:00.000Z',
            inputSummary: '防晒衣主图',
            outputAssetIds: [],
            errorSummary: '<img src=x onerror=alert(1)> Unauthorized',
            durationMs: 61000,
          },
        ],
        preferences: { defaultProviderId: 'apimart' },
        keyPresence: { apimart: true },
      }),
    );
    await render();
    expect(container.querySelector('.key-status')?.textContent).toBe('Key 已保存');
    await openTasksPage();
    await act(async () => {
      await vi.waitFor(() => expect(container.querySelector('[data-task-id="task_a"]')).not.toBeNull());
    });
    const card = container.querySelector('[data-task-id="task_a"]') as HTMLElement;
    expect(card.querySelector('img')).toBeNull();
    expect(card.textContent).toContain('失败原因：<img src=x onerror=alert(1)> Unauthorized · 需处理');
    expect(card.textContent).toContain('耗时：1m 1s');
    expect(card.textContent).toContain('失败');
  });

  it('follows the stored theme, and focuses the page search field on Ctrl+F', async () => {
    localStorage.setItem(LOCAL_STATE_KEY, JSON.stringify({ preferences: { theme: 'dark' } }));
    await render();
    expect(document.documentElement.dataset.theme).toBe('dark');
    const pressFind = () =>
      act(
        () =>
          void window.dispatchEvent(
            new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true }),
          ),
      );

    pressFind();
    expect(document.activeElement?.hasAttribute('data-page-search') ?? false).toBe(false);
    await openTasksPage();
    pressFind();
    expect(document.activeElement?.getAttribute('placeholder')).toBe(
      '搜索工具、商品、模型、Provider、Request ID、错误摘要',
    );

    // with a dialog open, the shortcut leaves the focus where it is
    (document.activeElement as HTMLElement).blur();
    const dialog = document.createElement('div');
    dialog.setAttribute('aria-modal', 'true');
    document.body.appendChild(dialog);
    pressFind();
    expect(document.activeElement?.hasAttribute('data-page-search') ?? false).toBe(false);
    dialog.remove();
  });
});
