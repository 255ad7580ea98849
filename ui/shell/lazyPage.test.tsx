// @vitest-environment jsdom
import { Suspense, act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import { lazyPage } from './lazyPage';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Greeting({ name }: { name: string }) {
  return <p>你好，{name}</p>;
}

function mount() {
  const container = document.createElement('div');
  const root = createRoot(container);
  const show = (node: React.ReactNode) => root.render(<Suspense fallback={<p>加载中</p>}>{node}</Suspense>);
  return { container, root, show };
}

describe('lazyPage', () => {
  it('renders a page whose code is already in without suspending, and fetches it once', async () => {
    let imports = 0;
    const page = lazyPage(async () => {
      imports += 1;
      return Greeting;
    });
    await Promise.all([page.load(), page.load()]);
    const { container, root, show } = mount();
    act(() => show(<page.Page name="卖家" />));
    // Committed in the same synchronous act: no fallback in between.
    expect(container.textContent).toBe('你好，卖家');
    expect(imports).toBe(1);
    act(() => root.unmount());
  });

  it('suspends on a first visit before the code is in, and retries a failed fetch', async () => {
    let fail = true;
    const page = lazyPage(async () => {
      if (fail) throw new Error('chunk unavailable');
      return Greeting;
    });
    await expect(page.load()).rejects.toThrow('chunk unavailable');
    fail = false;
    const { container, root, show } = mount();
    act(() => show(<page.Page name="店主" />));
    expect(container.textContent).toBe('加载中');
    await act(async () => {
      await page.load();
    });
    await act(async () => new Promise((wait) => setTimeout(wait, 400)));
    expect(container.textContent).toBe('你好，店主');
    act(() => root.unmount());
  });
});
