import { describe, expect, it } from 'vitest';
import {
  createErrorLogEntry,
  createSlowOperationLogEntry,
  createStorageErrorLogEntry,
  mergeLogEntries,
  normalizeLogEntry,
  normalizeStoredLogEntry,
  redactLogMetadata,
  redactLogText,
  shortenPath,
} from './logEntries';

describe('redactLogText', () => {
  it.each([
    ['Authorization: Bearer abc.def-123, retry', 'Authorization: Bearer [redacted], retry'],
    ['header authorization=bearer xyz;', 'header authorization=[redacted-secret] [redacted];'],
    ['key sk-abcdefghijkl1234 used', 'key sk-[redacted] used'],
    ['short sk-abc stays', 'short sk-abc stays'],
    ['{"password":"hunter2","user":"li"}', '{"password":"[redacted]","user":"li"}'],
    ['apiKey=abc123 and more', 'apiKey=[redacted] and more'],
    ['retry with token=abc123', 'retry with token=[redacted-secret]'],
    ['auth secret=s3cr3t; next', 'auth secret=[redacted-secret] next'],
    ['TOKEN=abc123 sent', 'TOKEN=[redacted] sent'],
    ['验证码: 123456', '验证码: [redacted]'],
    ['login code=123456 ok', 'login code=[redacted] ok'],
    ['OTP=9876 sent', 'OTP=[redacted] sent'],
    ['token eyJhbGciOiJIUzI1NiIsInR5cCI6.eyJzdWIiOiIxMjM0NTY3.SflKxwRJSMeKKF2QT4f', 'token [redacted]'],
    ['jwt eyJhbGciOiJIUzI1NiIsInR5cCI6.eyJzdWIiOiIxMjM0NTY3.SflKxwRJSMeKKF2QT4f', 'jwt [redacted-jwt]'],
    ['pic data:image/png;base64,iVBORw0KGgo= end', 'pic [redacted-data-url] end'],
    ['doc data:text/plain,hello end', 'doc [redacted-data-url] end'],
    ['see https://api.example.com/v1/models?x=1 now', 'see [redacted-url] now'],
    ['failed at /Users/a/b/c/photo.png', 'failed at .../c/photo.png'],
    ['(/home/li/shop/pics/主图.webp)', '(.../pics/主图.webp)'],
    ['saved /home/li/out/a.png，完成', 'saved .../out/a.png，完成'],
    ['open file:///home/li/x/y/z.png now', 'open file://.../y/z.png now'],
    ['C:\\Users\\li\\Pictures\\a.png failed', '.../Pictures/a.png failed'],
    ['share \\\\nas\\team\\shots\\a.png', 'share .../shots/a.png'],
    ['dir /Users/li/Library/Caches', 'dir [redacted-path]'],
    ['tmp /tmp/merx-upload', 'tmp [redacted-path]'],
    ['browser-session:x.png kept', 'browser-session:x.png kept'],
  ])('%s', (input, expected) => {
    expect(redactLogText(input)).toBe(expected);
  });

  it('caps a long text at 600 characters', () => {
    const text = 'x'.repeat(700);
    expect(redactLogText(text)).toBe(`${'x'.repeat(600)}...[truncated]`);
    expect(redactLogText('y'.repeat(600))).toBe('y'.repeat(600));
  });
});

describe('shortenPath', () => {
  it.each([
    ['/Users/li/shop/sk-abcdefghijklmnop/a.png', '.../sk-[redacted]/a.png'],
    ['C:\\shop\\pics\\a.png', '.../pics/a.png'],
    ['/', '[redacted-path]'],
    ['browser-session:a.png', 'browser-session:a.png'],
  ])('%s', (input, expected) => {
    expect(shortenPath(input)).toBe(expected);
  });
});

describe('metadata redaction', () => {
  it('masks prompt keys but not promptLength', () => {
    expect(
      redactLogMetadata({
        prompt: 'a red cup',
        finalPrompt: 'x',
        apiKey: 'k',
        promptLength: 9,
        system_prompt: 's',
        fileName: 'a.png',
      }),
    ).toEqual({
      prompt: '[redacted]',
      finalPrompt: '[redacted]',
      apiKey: '[redacted]',
      promptLength: 9,
      system_prompt: '[redacted]',
      fileName: '[redacted]',
    });
  });

  it('walks lists, scrubs strings and turns dates into ISO text', () => {
    expect(redactLogMetadata({ urls: ['https://x.example/a', 3], at: new Date('2025-01-01T00:00:00Z') })).toEqual({
      urls: ['[redacted-url]', 3],
      at: '2025-01-01T00:00:00.000Z',
    });
  });

  it('cuts cycles and deep nesting', () => {
    const looped: Record<string, unknown> = { name: 'a' };
    looped.self = looped;
    expect(redactLogMetadata(looped)).toEqual({ name: 'a', self: '[circular]' });

    let deep: Record<string, unknown> = { leaf: 'x' };
    for (let level = 0; level < 8; level += 1) deep = { next: deep };
    const redacted = redactLogMetadata(deep);
    let cursor: unknown = redacted;
    for (let level = 0; level < 8; level += 1) cursor = (cursor as { next: unknown }).next;
    expect(cursor).toBe('[truncated-depth]');
  });
});

describe('entry builders', () => {
  it('gives a new entry an id and time, keeps the caller’s own and scrubs its texts', () => {
    const entry = normalizeLogEntry({
      level: 'info',
      category: 'app',
      event: 'app.test',
      scope: '测试',
      message: 'see https://x.example',
      detail: 'Authorization: Bearer tok',
    });
    expect(entry.id).toMatch(/^log_[0-9a-f-]{36}$/);
    expect(entry.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(entry.message).toBe('see [redacted-url]');
    expect(entry.detail).toBe('Authorization: Bearer [redacted]');
    expect(
      normalizeLogEntry({
        id: 'log_fixed',
        createdAt: '2025-01-01T00:00:00.000Z',
        level: 'info',
        category: 'app',
        event: 'e',
        scope: 's',
        message: 'm',
      }),
    ).toMatchObject({
      id: 'log_fixed',
      createdAt: '2025-01-01T00:00:00.000Z',
    });
  });

  it.each([
    ['任务记录', 'task'],
    ['图片生成', 'task'],
    ['Provider 设置', 'provider'],
    ['系统设置', 'storage'],
    ['主界面', 'app'],
  ])('reads a stored entry of scope %s back with defaults', (scope, category) => {
    const entry = normalizeStoredLogEntry({ id: 'log_1', scope, message: 'm', extra: 'dropped' });
    expect(entry).toMatchObject({ id: 'log_1', level: 'info', category, event: 'legacy.event' });
    expect(entry).not.toHaveProperty('extra');
  });

  it.each([
    [299, undefined],
    [300, { level: 'info', recoverable: false }],
    [1999, { level: 'info', recoverable: false }],
    [2000, { level: 'warning', recoverable: true }],
  ])('slow operation of %i ms', (durationMs, expected) => {
    const entry = createSlowOperationLogEntry({
      durationMs,
      scope: '启动加载',
      event: 'runtime.bootstrap_slow',
      message: '慢',
    });
    if (expected === undefined) expect(entry).toBeUndefined();
    else expect(entry).toMatchObject({ ...expected, category: 'app', durationMs });
  });

  it.each([
    [1199, undefined],
    [1200, 'info'],
    [3999, 'info'],
    [4000, 'warning'],
  ])('slow operation of %i ms with its own thresholds', (durationMs, level) => {
    const entry = createSlowOperationLogEntry({
      durationMs,
      scope: '启动加载',
      event: 'runtime.bootstrap_slow',
      message: '慢',
      thresholds: { infoMs: 1200, warningMs: 4000 },
    });
    expect(entry?.level).toBe(level);
  });

  it('turns a thrown text into an error entry', () => {
    const entry = createErrorLogEntry({
      error: 'boom',
      category: 'ui',
      scope: '前端',
      event: 'window.error',
      message: '出错',
    });
    expect(entry).toMatchObject({ level: 'error', detail: 'boom', recoverable: true });
    expect(typeof entry.stack).toBe('string');
  });

  it('interprets storage errors with their code and retry decision', () => {
    const entry = createStorageErrorLogEntry({
      error: new Error('sqlite_disk_full: 保存运行时记录失败：database or disk is full'),
      scope: '本地记录',
      event: 'runtime.record_persist_failed',
      message: '本地记录写入失败',
      taskId: 'task_1',
      metadata: { kind: 'task' },
    });
    expect(entry).toMatchObject({
      level: 'error',
      category: 'storage',
      message: '本地记录写入失败',
      taskId: 'task_1',
      recoverable: true,
      metadata: { kind: 'task', errorCode: 'sqlite_disk_full', retryable: false, recoverable: true },
    });
  });

  it('merges logs newest first without duplicates', () => {
    const at = (id: string, createdAt: string) => normalizeStoredLogEntry({ id, createdAt, message: id });
    const merged = mergeLogEntries(
      [at('a', '2025-01-01'), at('b', '2025-01-03')],
      [at('a', '2025-01-01'), at('c', '2025-01-02')],
      2,
    );
    expect(merged.map((entry) => entry.id)).toEqual(['b', 'c']);
  });
});
