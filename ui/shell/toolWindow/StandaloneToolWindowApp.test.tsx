// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setToolViewLoadersForTests } from '../tools/views';
import { LOCAL_STATE_KEY } from '../../core/bridge/localDocument';
import { StandaloneToolWindowRoute } from './StandaloneToolWindowRoute';
import { RENDER_TRACE_LIMIT, sanitizeRenderTrace } from './renderTrace';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

async function render(toolId: string) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  await act(async () => root.render(<StandaloneToolWindowRoute toolId={toolId} />));
  await act(async () => {
    await vi.waitFor(() => expect(container.querySelector('[data-tool-ready="true"], [role="alert"]')).not.toBeNull());
  });
}

const storedLogs = (): Array<{ event: string; metadata?: Record<string, unknown>; detail?: string }> =>
  (JSON.parse(localStorage.getItem(LOCAL_STATE_KEY) ?? '{}') as { logs?: [] }).logs ?? [];

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
  setToolViewLoadersForTests(null);
  vi.restoreAllMocks();
});

describe('standalone tool window', () => {
  it('starts from the stored shell state and shows an enabled tool without a view as coming', async () => {
    localStorage.setItem(
      LOCAL_STATE_KEY,
      JSON.stringify({
        tasks: [],
        assets: [],
        logs: [],
        providers: [],
        keyPresence: {},
        preferences: { theme: 'dark' },
      }),
    );
    // Every enabled tool has its view now; a loader table without this tool's view stands for one not built yet.
    setToolViewLoadersForTests({});
    await render('custom-product-image');
    expect(document.title).toBe('MERX · 定制类产品生图 v1.0.4');
    expect(container.querySelector('[data-tool-coming="custom-product-image"]')).not.toBeNull();
    await vi.waitFor(() =>
      expect(storedLogs().map((entry) => entry.event)).toEqual(
        expect.arrayContaining(['tool_window.bootstrap_started', 'tool_window.bootstrap_state_loaded']),
      ),
    );
  });

  it('an unknown tool id shows the unregistered panel with the id as text', async () => {
    await render('<b>nope</b>');
    expect(container.textContent).toContain('工具未注册');
    expect(container.textContent).toContain('工具不存在或未注册。');
    expect(container.querySelector('code')?.textContent).toBe('<b>nope</b>');
    expect(container.querySelector('b')).toBeNull();
  });

  it('a reserved tool shows the placeholder with a disabled button', async () => {
    await render('text-to-video');
    expect(container.textContent).toContain('功能预留');
    const waiting = [...container.querySelectorAll('button')].find((button) => button.textContent === '等待接入');
    expect(waiting?.disabled).toBe(true);
  });

  it('a tool that throws while rendering is contained, logged, and can be rendered again', async () => {
    let fail = true;
    const Broken = () => {
      if (fail) throw new Error('<img src=x onerror=alert(1)> 计算失败');
      return <p data-recovered="yes">ok</p>;
    };
    setToolViewLoadersForTests({ RoiTool: () => Promise.resolve(Broken) });
    await render('roi-calculator');
    await act(async () => {
      await vi.waitFor(() => expect(container.querySelector('.tool-error-panel')).not.toBeNull());
    });
    expect(container.textContent).toContain('当前工具窗口出现错误，已隔离到本窗口。');
    expect(container.querySelector('.tool-error-message')?.textContent).toBe('<img src=x onerror=alert(1)> 计算失败');
    expect(container.querySelector('img[src="x"]')).toBeNull();
    expect(container.querySelector('.tool-window-header')).not.toBeNull();
    await vi.waitFor(() => expect(storedLogs().some((entry) => entry.event === 'tool.sandbox.crashed')).toBe(true));
    const crashed = storedLogs().find((entry) => entry.event === 'tool.sandbox.crashed');
    expect(crashed?.metadata).toMatchObject({ toolId: 'roi-calculator', instanceId: 'native-roi-calculator' });

    fail = false;
    const retry = [...container.querySelectorAll('button')].find((button) => button.textContent === '重新加载工具');
    await act(async () => retry?.click());
    expect(container.querySelector('[data-recovered="yes"]')).not.toBeNull();
  });
});

describe('render trace', () => {
  it('masks local paths and secrets and cuts to the limit', () => {
    const trace = `\n    at Broken (/home/alice/app/ui/tools/roi/RoiTool.tsx:10:3)\n    at div\n  Authorization: Bearer sk-abcdefghijklmnopqrstuvwxyz123456\n${'    at Frame\n'.repeat(400)}`;
    const clean = sanitizeRenderTrace(trace);
    expect(clean.length).toBe(RENDER_TRACE_LIMIT);
    expect(clean).not.toContain('/home/alice');
    expect(clean).not.toContain('sk-abcdefghijklmnopqrstuvwxyz123456');
    expect(clean.startsWith('at Broken')).toBe(true);
    expect(sanitizeRenderTrace(undefined)).toBe('');
  });
});
