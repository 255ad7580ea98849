import { describe, expect, it } from 'vitest';
import { createErrorLogEntry, createSlowOperationLogEntry, normalizeLogEntry } from '../core/logEntries';
import { taskNoticeFor } from './taskNotices';

const entry = (event: string, level: 'info' | 'warning', message: string) =>
  normalizeLogEntry({ level, category: 'storage', event, scope: '任务记录', message });

describe('notices of the tasks page', () => {
  it.each([
    [
      entry('task.file_reveal_failed', 'warning', '无法打开任务文件位置'),
      { text: '无法打开任务文件位置', tone: 'warn' },
    ],
    [
      entry('task.file_missing', 'warning', '任务文件不存在，需要重新定位'),
      { text: '任务文件不存在，需要重新定位', tone: 'warn' },
    ],
    [
      entry('task.file_relocated', 'info', '任务记录已重新定位本地文件'),
      { text: '任务记录已重新定位本地文件', tone: 'ok' },
    ],
    [
      entry('task.file_integrity_scanned', 'info', '任务文件完整性检测通过'),
      { text: '任务文件完整性检测通过', tone: 'ok' },
    ],
    [entry('tasks.export_cancelled', 'warning', '已取消导出任务记录'), { text: '已取消导出任务记录', tone: 'info' }],
    [
      createErrorLogEntry({
        error: new Error('file_io_error: 打开系统文件管理器失败：No such file or directory'),
        category: 'storage',
        scope: '任务记录',
        event: 'task.file_reveal_failed',
        message: '打开任务文件位置失败',
        source: 'x',
      }),
      {
        text: '打开任务文件位置失败：file_io_error: 打开系统文件管理器失败：No such file or directory',
        tone: 'danger',
      },
    ],
  ])('%#: tells the user about %o', (logged, notice) => {
    expect(taskNoticeFor(logged)).toEqual(notice);
  });

  it('keeps a long reason short', () => {
    const logged = createErrorLogEntry({
      error: new Error('x'.repeat(300)),
      category: 'app',
      scope: '任务记录',
      event: 'tasks.export_failed',
      message: '导出任务记录失败',
      source: 'x',
    });
    const notice = taskNoticeFor(logged);
    expect(notice?.tone).toBe('danger');
    expect(notice?.text.length).toBeLessThan(110);
    expect(notice?.text.startsWith('导出任务记录失败：xxx')).toBe(true);
  });

  it.each([
    createSlowOperationLogEntry({
      durationMs: 2500,
      scope: '任务记录',
      event: 'runtime.records_page_query_slow',
      message: '任务记录分页查询耗时偏高',
      source: 'x',
    }),
    createErrorLogEntry({
      error: 'locked',
      category: 'storage',
      scope: '任务记录',
      event: 'runtime.records_count_failed',
      message: '本地记录计数查询失败',
      source: 'x',
    }),
  ])('leaves background work to the log: %o', (logged) => {
    expect(taskNoticeFor(logged!)).toBeNull();
  });
});
