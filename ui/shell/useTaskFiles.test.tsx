// @vitest-environment jsdom
import { act, useEffect } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import type { TaskRecord } from '../runtime/records';

const bridge = vi.hoisted(() => ({
  localFileExists: vi.fn(async (_path: string) => true),
  revealPath: vi.fn(async (_path: string) => true),
  selectLocalFile: vi.fn(async () => null as string | null),
}));
vi.mock('../core/bridge', async (original) => ({
  ...(await original<typeof import('../core/bridge')>()),
  ...bridge,
}));

const { useTaskFiles } = await import('./useTaskFiles');

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type TaskFiles = ReturnType<typeof useTaskFiles>;

let root: Root;
let container: HTMLDivElement;
let files: TaskFiles;
let logged: LogEntry[];
let updates: Array<[string, Partial<TaskRecord>]>;
let databasePage: TaskRecord[] | null;

const task = (id: string, filePath?: string): TaskRecord => ({
  id,
  toolId: 'ecommerce-set',
  toolName: '电商套图生成',
  platformId: 'amazon',
  providerId: 'local',
  status: 'succeeded',
  progress: 100,
  createdAt: '2026-01-01T00:00:00.000Z',
  updatedAt: '2026-01-01T00:00:00.000Z',
  inputSummary: id,
  outputAssetIds: [],
  filePath,
});

function Probe({ tasks }: { tasks: TaskRecord[] }) {
  const taskFiles = useTaskFiles({
    tasks,
    updateTask: (id, patch) => updates.push([id, patch]),
    setDatabasePage: (change) => {
      databasePage = typeof change === 'function' ? change(databasePage) : change;
    },
    log: (entries) => logged.push(...entries),
  });
  useEffect(() => {
    files = taskFiles;
  });
  return null;
}

async function render(tasks: TaskRecord[]) {
  await act(async () => root.render(<Probe tasks={tasks} />));
}

const events = () => logged.map((entry) => entry.event);

beforeEach(() => {
  for (const mock of Object.values(bridge)) mock.mockClear();
  bridge.localFileExists.mockImplementation(async () => true);
  logged = [];
  updates = [];
  databasePage = null;
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
});
afterEach(() => {
  act(() => root.unmount());
  container.remove();
});

describe('useTaskFiles', () => {
  it('marks the tasks whose file is gone, skipping tasks without a real path, and drops marks of tasks no longer held', async () => {
    const tasks = [task('a', '/out/a.png'), task('b', '/out/b.png'), task('c', 'browser-session:c')];
    bridge.localFileExists.mockImplementation(async (path: string) => path !== '/out/b.png');
    await render(tasks);
    await act(async () => files.scanMissing());
    expect(bridge.localFileExists).toHaveBeenCalledTimes(2);
    expect([...files.missing]).toEqual(['b']);
    expect(files.scanning).toBe(false);
    expect(logged.at(-1)).toMatchObject({
      event: 'task.file_integrity_scanned',
      level: 'warning',
      metadata: { checked: 2, missing: 1 },
    });

    await render([tasks[0]]);
    expect(files.missing.size).toBe(0);
  });

  it('reveals an existing file, and marks a task whose file is missing instead of revealing it', async () => {
    const tasks = [task('a', '/out/a.png'), task('b', '/out/b.png')];
    bridge.localFileExists.mockImplementation(async (path: string) => path === '/out/a.png');
    await render(tasks);
    await act(async () => files.openFile(tasks[0]));
    await act(async () => files.openFile(tasks[1]));
    expect(bridge.revealPath).toHaveBeenCalledTimes(1);
    expect(bridge.revealPath).toHaveBeenCalledWith('/out/a.png');
    expect(events()).toEqual(['task.file_revealed', 'task.file_missing']);
    expect([...files.missing]).toEqual(['b']);
  });

  it('relocates a task to the chosen file, patching the held task and the database page and clearing its mark', async () => {
    const tasks = [task('a', '/old/a.png')];
    bridge.localFileExists.mockImplementation(async () => false);
    await render(tasks);
    await act(async () => files.openFile(tasks[0]));
    expect(files.missing.has('a')).toBe(true);

    databasePage = [tasks[0]];
    bridge.selectLocalFile.mockImplementationOnce(async () => '/new/a.png');
    await act(async () => files.relocate(tasks[0]));
    expect(updates).toHaveLength(1);
    expect(updates[0][0]).toBe('a');
    expect(updates[0][1]).toMatchObject({ filePath: '/new/a.png', metadata: { previousFilePath: '/old/a.png' } });
    expect(databasePage?.[0].filePath).toBe('/new/a.png');
    expect(files.missing.has('a')).toBe(false);
    expect(events().at(-1)).toBe('task.file_relocated');
  });

  it('leaves the task unchanged when the file picker is cancelled', async () => {
    const tasks = [task('a', '/old/a.png')];
    await render(tasks);
    await act(async () => files.relocate(tasks[0]));
    expect(updates).toHaveLength(0);
    expect(logged).toHaveLength(0);
  });
});
