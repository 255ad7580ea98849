// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import { isHarmlessWindowError, useWindowErrorCapture } from './useWindowErrorCapture';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe('harmless window errors', () => {
  it.each([
    ['ResizeObserver loop limit exceeded', true],
    ['ResizeObserver loop completed with undelivered notifications.', true],
    ['ResizeObserver loop completed with undelivered notifications', true],
    ['Uncaught ResizeObserver loop limit exceeded', true],
    ['Uncaught TypeError: Cannot read properties of undefined', false],
    ['ResizeObserver loop limit exceeded in my own code, then crashed', false],
    ['Script error.', false],
    [undefined, false],
  ])('%j → %s', (message, harmless) => {
    expect(isHarmlessWindowError(message)).toBe(harmless);
  });
});

function Capture({ log }: { log: (entries: LogEntry[]) => void }) {
  useWindowErrorCapture(log);
  return null;
}

describe('window error capture', () => {
  it('logs a real error and passes over the ResizeObserver notice', () => {
    const logged: LogEntry[] = [];
    const root = createRoot(document.createElement('div'));
    act(() => root.render(<Capture log={(entries) => logged.push(...entries)} />));
    act(() => {
      window.dispatchEvent(new ErrorEvent('error', { message: 'ResizeObserver loop limit exceeded' }));
      window.dispatchEvent(
        new ErrorEvent('error', { message: 'ResizeObserver loop completed with undelivered notifications.' }),
      );
      window.dispatchEvent(new ErrorEvent('error', { message: 'boom', error: new Error('boom') }));
    });
    act(() => root.unmount());
    expect(logged.map((entry) => [entry.level, entry.event, entry.message])).toEqual([
      ['error', 'window.error', '捕获到未处理的前端错误'],
    ]);
  });
});
