import { describe, expect, it } from 'vitest';
import { warmWhenIdle, type IdleScheduler } from './warmUp';

function manualScheduler() {
  const queue: Array<() => void> = [];
  const scheduler: IdleScheduler = {
    schedule: (work) => {
      queue.push(work);
      return () => queue.splice(queue.indexOf(work), 1);
    },
  };
  const runIdle = async () => {
    queue.shift()?.();
    await new Promise((resolve) => setTimeout(resolve, 0));
  };
  return { scheduler, queue, runIdle };
}

describe('warm-up after start', () => {
  it('loads one chunk per idle period, in order, and goes on past a failure', async () => {
    const { scheduler, queue, runIdle } = manualScheduler();
    const loaded: string[] = [];
    const loader =
      (name: string, fail = false) =>
      async () => {
        loaded.push(name);
        if (fail) throw new Error(`${name} missing`);
      };
    warmWhenIdle([loader('tools'), loader('tasks', true), loader('logs')], scheduler);
    expect(loaded).toEqual([]);
    await runIdle();
    expect(loaded).toEqual(['tools']);
    await runIdle();
    await runIdle();
    expect(loaded).toEqual(['tools', 'tasks', 'logs']);
    expect(queue).toHaveLength(0);
  });

  it('stops before the next chunk when cancelled', async () => {
    const { scheduler, queue, runIdle } = manualScheduler();
    const loaded: string[] = [];
    const stop = warmWhenIdle([async () => loaded.push('a'), async () => loaded.push('b')], scheduler);
    await runIdle();
    stop();
    expect(queue).toHaveLength(0);
    await runIdle();
    expect(loaded).toEqual(['a']);
  });
});
