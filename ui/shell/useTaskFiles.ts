// The local files of task records: their missing marks, opening a file's location, relocating a moved file
// and checking every task's file.
import { useState, type Dispatch, type SetStateAction } from 'react';
import { localFileExists, revealPath, selectLocalFile } from '../core/bridge';
import { createErrorLogEntry, normalizeLogEntry, type LogEntry } from '../core/logEntries';
import { isRealPath, type TaskRecord } from '../runtime/records';
import { TASKS_SCOPE as SCOPE, taskInfo as info } from './taskLog';

export interface TaskFilesOptions {
  tasks: TaskRecord[];
  updateTask: (id: string, patch: Partial<TaskRecord>) => void;
  /** The page read from the database, patched in place when a task's file is relocated. */
  setDatabasePage: Dispatch<SetStateAction<TaskRecord[] | null>>;
  log: (entries: LogEntry[]) => void;
}

export function useTaskFiles({ tasks, updateTask, setDatabasePage, log }: TaskFilesOptions) {
  const [missing, setMissing] = useState<ReadonlySet<string>>(new Set());
  const [scanning, setScanning] = useState(false);

  // Missing marks of tasks no longer held are dropped.
  const [markedTasks, setMarkedTasks] = useState(tasks);
  if (markedTasks !== tasks) {
    setMarkedTasks(tasks);
    setMissing((current) => {
      const held = new Set(tasks.map((task) => task.id));
      const kept = [...current].filter((id) => held.has(id));
      return kept.length === current.size ? current : new Set(kept);
    });
  }

  const markMissing = (id: string, isMissing: boolean) =>
    setMissing((current) => {
      if (current.has(id) === isMissing) return current;
      const next = new Set(current);
      if (isMissing) next.add(id);
      else next.delete(id);
      return next;
    });

  const openFile = async (task: TaskRecord) => {
    const meta = { taskId: task.id, category: 'storage' as const };
    if (!isRealPath(task.filePath)) {
      markMissing(task.id, true);
      log([
        normalizeLogEntry({
          level: 'warning',
          event: 'task.file_path_missing',
          scope: SCOPE,
          message: '任务记录没有可打开的本地文件路径',
          recoverable: true,
          ...meta,
        }),
      ]);
      return;
    }
    let exists: boolean;
    try {
      exists = await localFileExists(task.filePath);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_check_failed',
          message: '检测任务文件是否存在失败',
          source: 'TasksPage.openTaskFile',
        }),
      ]);
      return;
    }
    if (!exists) {
      markMissing(task.id, true);
      log([
        normalizeLogEntry({
          level: 'warning',
          event: 'task.file_missing',
          scope: SCOPE,
          message: '任务文件不存在，需要重新定位',
          recoverable: true,
          ...meta,
        }),
      ]);
      return;
    }
    try {
      if (await revealPath(task.filePath)) {
        log([info('task.file_revealed', '已打开任务文件位置', meta)]);
      } else {
        markMissing(task.id, true);
        log([
          normalizeLogEntry({
            level: 'warning',
            event: 'task.file_reveal_failed',
            scope: SCOPE,
            message: '无法打开任务文件位置',
            recoverable: true,
            ...meta,
          }),
        ]);
      }
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_reveal_failed',
          message: '打开任务文件位置失败',
          source: 'TasksPage.openTaskFile',
        }),
      ]);
    }
  };

  const relocate = async (task: TaskRecord) => {
    try {
      const chosen = await selectLocalFile();
      if (!chosen) return;
      const patch: Partial<TaskRecord> = {
        filePath: chosen,
        metadata: { ...task.metadata, previousFilePath: task.filePath, relocatedAt: new Date().toISOString() },
      };
      updateTask(task.id, patch);
      setDatabasePage(
        (current) => current?.map((item) => (item.id === task.id ? { ...item, ...patch } : item)) ?? current,
      );
      markMissing(task.id, false);
      log([info('task.file_relocated', '任务记录已重新定位本地文件', { taskId: task.id, category: 'storage' })]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_relocate_failed',
          message: '任务记录重新定位文件失败',
          source: 'TasksPage.relocateTaskFile',
        }),
      ]);
    }
  };

  const scanMissing = async () => {
    setScanning(true);
    try {
      const found = new Set<string>();
      let checked = 0;
      for (const task of tasks) {
        if (!isRealPath(task.filePath)) continue;
        checked += 1;
        if (!(await localFileExists(task.filePath))) found.add(task.id);
      }
      setMissing(found);
      log([
        found.size > 0
          ? normalizeLogEntry({
              level: 'warning',
              category: 'storage',
              event: 'task.file_integrity_scanned',
              scope: SCOPE,
              message: '任务文件完整性检测发现缺失文件',
              recoverable: true,
              metadata: { checked, missing: found.size },
            })
          : normalizeLogEntry({
              level: 'info',
              category: 'storage',
              event: 'task.file_integrity_scanned',
              scope: SCOPE,
              message: '任务文件完整性检测通过',
              metadata: { checked, missing: 0 },
            }),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'task.file_integrity_scan_failed',
          message: '任务文件完整性检测失败',
          source: 'TasksPage.scanMissingFiles',
        }),
      ]);
    } finally {
      setScanning(false);
    }
  };
  return { missing, scanning, openFile, relocate, scanMissing };
}
