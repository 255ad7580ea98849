// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../../core/logEntries';
import type { VersionInfo } from '../updateCheck';
import HomePage, { type HomePageProps } from './HomePage';
import { REMINDERS_BACKUP_KEY, REMINDERS_STORAGE_KEY, type CalendarReminder } from './calendar/reminders';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

class MemoryStorage implements Storage {
  values = new Map<string, string>();
  failWrites = false;
  get length() {
    return this.values.size;
  }
  clear() {
    this.values.clear();
  }
  getItem(key: string) {
    return this.values.get(key) ?? null;
  }
  key(index: number) {
    return [...this.values.keys()][index] ?? null;
  }
  removeItem(key: string) {
    this.values.delete(key);
  }
  setItem(key: string, value: string) {
    if (this.failWrites) throw new Error('QuotaExceededError');
    this.values.set(key, value);
  }
}

let container: HTMLDivElement;
let root: Root | undefined;

interface Rendered {
  logs: LogEntry[];
  onNavigate: ReturnType<typeof vi.fn>;
  onOpenTool: ReturnType<typeof vi.fn>;
  storage: MemoryStorage;
}

async function renderHome(
  options: { storage?: MemoryStorage; now?: string; props?: Partial<HomePageProps> } = {},
): Promise<Rendered> {
  const storage = options.storage ?? new MemoryStorage();
  const logs: LogEntry[] = [];
  const onNavigate = vi.fn();
  const onOpenTool = vi.fn();
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  const now = new Date(options.now ?? '2026-01-15T10:00:00');
  await settle(() =>
    root?.render(
      <HomePage
        runningTaskCount={0}
        assetCount={3}
        keyReady={false}
        desktopAppVersion="1.0.4"
        enabledToolCount={5}
        onNavigate={onNavigate}
        onLog={(entries) => logs.push(...entries)}
        onOpenTool={onOpenTool}
        storage={storage}
        now={() => now}
        {...options.props}
      />,
    ),
  );
  await act(async () => {
    await vi.waitFor(() => expect(text('[data-testid="calendar-count"]')).not.toContain('正在加载'), {
      timeout: 10_000,
    });
  });
  return { logs, onNavigate, onOpenTool, storage };
}

// The first transform of the calendar module is slow under the test runner; the page loads it lazily.
beforeAll(async () => {
  await import('./calendar/index');
}, 60_000);

/** Runs a user action inside act and lets the promises it starts settle before the test looks. */
async function settle(action: () => unknown): Promise<void> {
  await act(async () => {
    action();
    await Promise.resolve();
  });
}

afterEach(() => {
  if (root) act(() => root?.unmount());
  root = undefined;
  container.remove();
});

const text = (selector: string) => container.querySelector(selector)?.textContent ?? '';
const buttons = (label: string) =>
  [...container.querySelectorAll('button')].filter((button) => button.textContent?.trim() === label);
const button = (label: string) => {
  const found = buttons(label)[0];
  if (!found) throw new Error(`no button ${label}`);
  return found;
};
const cell = (day: number) => container.querySelector(`[data-day="${day}"]`) as HTMLElement;
const chips = (day: number) => [...cell(day).querySelectorAll('.home-chip')].map((chip) => chip.textContent);
const click = (element: Element) => settle(() => (element as HTMLElement).click());
const blanks = () => container.querySelectorAll('.home-cell.blank').length;

function setValue(element: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement, value: string) {
  const proto =
    element instanceof HTMLSelectElement
      ? HTMLSelectElement.prototype
      : element instanceof HTMLTextAreaElement
        ? HTMLTextAreaElement.prototype
        : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value')?.set?.call(element, value);
  element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
}

async function filter(platformId: string) {
  await settle(() =>
    setValue(container.querySelector('select[title="筛选平台选品日历"]') as HTMLSelectElement, platformId),
  );
}

function reminder(overrides: Partial<CalendarReminder>): CalendarReminder {
  return {
    id: `reminder_${Math.random()}`,
    title: '提醒',
    date: '2026-06-21',
    note: '',
    platformId: 'all',
    status: 'open',
    createdAt: '2026-06-01T00:00:00.000Z',
    ...overrides,
  };
}

function storageWith(value: unknown): MemoryStorage {
  const storage = new MemoryStorage();
  storage.values.set(REMINDERS_STORAGE_KEY, typeof value === 'string' ? value : JSON.stringify(value));
  return storage;
}

async function goToMonth(year: number, month: number) {
  const input = container.querySelector('input[aria-label="跳转到年份"]') as HTMLInputElement;
  await settle(() => setValue(input, String(year)));
  await settle(() => (input.form as HTMLFormElement).requestSubmit());
  let guard = 0;
  while (
    Number((container.querySelector('[data-testid="month-grid"]') as HTMLElement).dataset.month) !== month &&
    guard < 12
  ) {
    await click(button('下个月'));
    guard += 1;
  }
}

describe('month grid', () => {
  it.each([
    [2026, 1, 3],
    [2026, 2, 6],
    [2026, 6, 0],
  ])('%i-%i starts with %i blank cells and shows every day with its lunar name', async (year, month, expected) => {
    await renderHome();
    await goToMonth(year, month);
    expect(blanks()).toBe(expected);
    expect(container.querySelectorAll('.home-cell:not(.blank)').length).toBe(new Date(year, month, 0).getDate());
    expect([...container.querySelectorAll('.home-grid-header')].map((header) => header.textContent)).toEqual([
      '一',
      '二',
      '三',
      '四',
      '五',
      '六',
      '日',
    ]);
  });

  it('marks today and shows lunar day names computed for the month', async () => {
    await renderHome({ now: '2026-02-17T09:00:00' });
    expect(cell(17).classList.contains('today')).toBe(true);
    expect(cell(17).querySelector('.home-lunar')?.textContent).toBe('正月初一');
    expect(cell(16).querySelector('.home-lunar')?.textContent).toBe('腊月廿九');
    expect(chips(17)).toEqual(['CN 春节']);
  });

  it('shows both New Year chips, and only the all-platform one under the 京东 filter', async () => {
    await renderHome();
    await goToMonth(2026, 1);
    expect(chips(1)).toEqual(['Global 新年', 'CN 元旦']);
    await filter('京东');
    expect(chips(1)).toEqual(['CN 元旦']);
  });

  it('shows two event chips, one reminder chip and +1 on 21 June with two reminders', async () => {
    const storage = storageWith([
      reminder({ title: '新的', createdAt: '2026-06-02T00:00:00.000Z' }),
      reminder({ title: '旧的' }),
    ]);
    await renderHome({ storage });
    await goToMonth(2026, 6);
    expect(chips(21)).toEqual(['US/UK 父亲节', 'Global 夏季', '新的']);
    expect(cell(21).querySelector('.home-more')?.textContent).toBe('+1');
    expect(cell(21).title).toBe('2 个营销节点 · 2 个提醒');
    expect(cell(22).title).toBe('当日暂无重点节点');
  });

  it('keeps an all-platform reminder under every filter and hides an Amazon one under 京东', async () => {
    const storage = storageWith([
      reminder({ title: '全平台', date: '2026-06-10' }),
      reminder({ title: '亚马逊', date: '2026-06-11', platformId: 'amazon' }),
    ]);
    await renderHome({ storage });
    await goToMonth(2026, 6);
    await filter('京东');
    expect(chips(10)).toEqual(['全平台']);
    expect(chips(11)).toEqual([]);
    await filter('amazon');
    expect(chips(11)).toEqual(['亚马逊']);
  });

  it('moves lunar festivals with the year and refuses years outside 2000–2100', async () => {
    await renderHome();
    await goToMonth(2028, 1);
    // The lunar new year 2028 is on 26 January.
    expect(chips(26)).toContain('CN 春节');
    expect(cell(26).querySelector('.home-lunar')?.textContent).toBe('正月初一');
    const input = container.querySelector('input[aria-label="跳转到年份"]') as HTMLInputElement;
    await settle(() => setValue(input, '2101'));
    await settle(() => (input.form as HTMLFormElement).requestSubmit());
    expect(text('[role="alert"]')).toBe('仅支持 2000–2100 年的日历');
    expect(text('[data-testid="calendar-heading"]')).toBe('2028 年 1 月');
  });

  it('stops at the first and last supported months', async () => {
    await renderHome();
    await goToMonth(2000, 1);
    expect(button('上个月').disabled).toBe(true);
    expect(button('上一年').disabled).toBe(true);
    await goToMonth(2100, 12);
    expect(button('下个月').disabled).toBe(true);
    expect(text('[data-testid="calendar-heading"]')).toBe('2100 年 12 月');
  });
});

describe('year list view', () => {
  it('lists every event of the year with its date basis, follows the filter and opens details', async () => {
    await renderHome({ storage: storageWith([reminder({ title: '列表里的提醒', date: '2026-03-09' })]) });
    await click(button('列表'));
    const list = container.querySelector('[data-testid="year-list"]') as HTMLElement;
    expect(list.querySelectorAll('.home-list-event')).toHaveLength(72);
    expect(list.textContent).toContain('列表里的提醒');
    const eid = [...list.querySelectorAll('.home-list-event')].find((item) =>
      item.textContent?.includes('ME 开斋节'),
    ) as HTMLElement;
    expect(eid.textContent).toContain('平台活动 · 预估日期 · 伊斯兰节日按地区视月确认');
    await filter('京东');
    expect(list.querySelectorAll('.home-list-event').length).toBeLessThan(72);
    expect(list.textContent).not.toContain('ME 开斋节');
    await click(
      [...list.querySelectorAll('.home-list-event')].find((item) =>
        item.textContent?.includes('CN 双11'),
      ) as HTMLElement,
    );
    expect(container.querySelector('[aria-label="双 11 / Singles\' Day 详情"]')).not.toBeNull();
  });
});

describe('event detail card', () => {
  it('opens and closes on the same chip, and opens suggested tools', async () => {
    const rendered = await renderHome();
    await goToMonth(2026, 6);
    const chip = () =>
      [...cell(18).querySelectorAll('.home-chip')].find((element) => element.textContent === 'CN 618') as HTMLElement;
    await click(chip());
    const dialog = container.querySelector('[role="dialog"][aria-label="618 大促 详情"]');
    expect(dialog).not.toBeNull();
    expect(dialog?.textContent).toContain('平台活动 · 确认日期 · 平台大促/公开节日资料');
    await click(button('电商套图生成'));
    expect(rendered.onOpenTool).toHaveBeenCalledWith('main-image');
    await click(button('任务记录'));
    expect(rendered.onNavigate).toHaveBeenCalledWith('tasks');
    await click(chip());
    expect(container.querySelector('[aria-label="618 大促 详情"]')).toBeNull();
  });

  it('closes on Escape', async () => {
    await renderHome();
    await click(cell(1).querySelector('.home-chip') as HTMLElement);
    expect(container.querySelector('[role="dialog"]')).not.toBeNull();
    await settle(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(container.querySelector('[role="dialog"]')).toBeNull();
  });
});

describe('reminders', () => {
  async function openAgenda(day: number) {
    await click(cell(day).querySelector('.home-cell-date') as HTMLElement);
    return container.querySelector('.home-agenda') as HTMLElement;
  }
  const titleInput = () => container.querySelector('input[aria-label="提醒标题"]') as HTMLInputElement;
  const addButton = () => container.querySelector('.home-reminder-form button[type="submit"]') as HTMLButtonElement;
  async function add(title: string, note = '') {
    await settle(() => setValue(titleInput(), title));
    await settle(() =>
      setValue(container.querySelector('textarea[aria-label="提醒备注"]') as HTMLTextAreaElement, note),
    );
    await click(addButton());
  }
  const stored = (storage: MemoryStorage) =>
    JSON.parse(storage.getItem(REMINDERS_STORAGE_KEY) ?? 'null') as CalendarReminder[];

  it('adds a trimmed reminder on the selected day, first in the stored list, and clears the inputs', async () => {
    const { storage } = await renderHome();
    await openAgenda(20);
    expect(addButton().disabled).toBe(true);
    await settle(() => setValue(titleInput(), '   '));
    expect(addButton().disabled).toBe(true);
    expect(titleInput().maxLength).toBe(40);
    await add('  第一条  ', ' 备注 ');
    await add('x'.repeat(40));
    const list = stored(storage);
    expect(list.map((item) => item.title)).toEqual(['x'.repeat(40), '第一条']);
    expect(list[1]).toMatchObject({ date: '2026-01-20', note: '备注', platformId: 'all', status: 'open' });
    expect(list[1].id).toMatch(/^reminder_[0-9a-f-]{36}$/);
    expect(titleInput().value).toBe('');
  });

  it('moves a done reminder after the open ones and back by creation time; deletes at once', async () => {
    const storage = storageWith([
      reminder({ id: 'c', title: '第三', date: '2026-01-20', createdAt: '2026-01-03T00:00:00.000Z' }),
      reminder({ id: 'b', title: '第二', date: '2026-01-20', createdAt: '2026-01-02T00:00:00.000Z' }),
      reminder({ id: 'a', title: '第一', date: '2026-01-20', createdAt: '2026-01-01T00:00:00.000Z' }),
    ]);
    await renderHome({ storage });
    const agenda = await openAgenda(20);
    const order = () =>
      [...agenda.querySelectorAll('[data-reminder-id]')].map((item) => (item as HTMLElement).dataset.reminderId);
    expect(order()).toEqual(['a', 'b', 'c']);
    await click(agenda.querySelector('[data-reminder-id="a"] button[title="标记完成"]') as HTMLElement);
    expect(order()).toEqual(['b', 'c', 'a']);
    expect(agenda.querySelector('[data-reminder-id="a"]')?.textContent).toContain('全部平台 · 已完成');
    await click(agenda.querySelector('[data-reminder-id="a"] button[title="恢复提醒"]') as HTMLElement);
    expect(order()).toEqual(['a', 'b', 'c']);
    await click(agenda.querySelector('[data-reminder-id="b"] button[title="删除提醒"]') as HTMLElement);
    expect(order()).toEqual(['a', 'c']);
    expect(stored(storage).map((item) => item.id)).toEqual(['c', 'a']);
  });

  it('edits a reminder in place, keeping its day, status and creation time', async () => {
    const storage = storageWith([
      reminder({ id: 'e', title: '旧标题', note: '旧备注', date: '2026-01-20', status: 'done' }),
    ]);
    await renderHome({ storage });
    const agenda = await openAgenda(20);
    await click(agenda.querySelector('[data-reminder-id="e"] button[title="编辑提醒"]') as HTMLElement);
    expect(titleInput().value).toBe('旧标题');
    expect(container.querySelector('.home-reminder-form h3')?.textContent).toBe('编辑本地提醒');
    await settle(() => setValue(titleInput(), '   '));
    expect(addButton().disabled).toBe(true);
    await settle(() =>
      setValue(container.querySelector('select[title="提醒关联平台"]') as HTMLSelectElement, 'amazon'),
    );
    await add(' 新标题 ', '新备注');
    expect(stored(storage)).toEqual([
      {
        ...reminder({ id: 'e', date: '2026-01-20', status: 'done' }),
        title: '新标题',
        note: '新备注',
        platformId: 'amazon',
      },
    ]);
    expect(container.querySelector('.home-reminder-form h3')?.textContent).toBe('添加本地提醒');
    expect(agenda.textContent).toContain('Amazon · 已完成');
  });

  it('keeps the list on screen when the storage refuses the write', async () => {
    const storage = new MemoryStorage();
    storage.failWrites = true;
    await renderHome({ storage });
    await openAgenda(5);
    await add('写不进去');
    expect(container.querySelector('.home-agenda')?.textContent).toContain('写不进去');
    expect(chips(5)).toEqual(['写不进去']);
  });

  it('shows a 10,000-character title and markup as plain text', async () => {
    const long = '长'.repeat(10_000);
    const markup = '<img src=x onerror="window.hacked=1"><b>粗体</b>';
    const storage = storageWith([
      reminder({ title: long, date: '2026-01-08' }),
      reminder({ title: markup, note: '<script>alert(1)</script>', date: '2026-01-09' }),
    ]);
    await renderHome({ storage });
    expect(chips(8)).toEqual([long]);
    const agenda = await openAgenda(9);
    expect(agenda.textContent).toContain(markup);
    expect(agenda.textContent).toContain('<script>alert(1)</script>');
    expect(container.querySelector('img[src="x"]')).toBeNull();
    expect(container.querySelector('b')).toBeNull();
    expect(stored(storage).map((item) => item.title)).toEqual([long, markup]);
  });

  it.each([
    ['unparsable JSON', '{not json', 0],
    ['a value that is not an array', '{"id":"x"}', 0],
    [
      'foreign elements next to a good one',
      JSON.stringify([
        reminder({ id: 'good', date: '2026-01-07' }),
        { id: 1 },
        null,
        'text',
        reminder({ status: 'later' as 'open' }),
      ]),
      1,
    ],
  ])('ignores %s with a logged warning, keeps a copy and writes back the cleaned list', async (_name, raw, kept) => {
    const storage = storageWith(raw);
    const { logs } = await renderHome({ storage });
    const warning = logs.find((entry) => entry.event === 'home.calendar_reminders_invalid');
    expect(warning).toMatchObject({ level: 'warning', recoverable: true, scope: '首页营销日历' });
    expect(storage.getItem(REMINDERS_BACKUP_KEY)).toBe(raw);
    expect(stored(storage)).toHaveLength(kept);
    if (kept) expect(chips(7)).toEqual(['提醒']);
  });

  it('writes nothing back and logs nothing for a clean store', async () => {
    const storage = storageWith([reminder({ date: '2026-01-07' })]);
    const { logs } = await renderHome({ storage });
    expect(logs).toEqual([]);
    expect(storage.getItem(REMINDERS_BACKUP_KEY)).toBeNull();
  });

  it('never shows a reminder whose date does not parse, but keeps it stored', async () => {
    const storage = storageWith([reminder({ id: 'bad', title: '坏日期', date: '2026-01-xx' })]);
    await renderHome({ storage });
    expect(container.textContent).not.toContain('坏日期');
    expect(stored(storage).map((item) => item.id)).toEqual(['bad']);
  });
});

describe('calendar loading', () => {
  it('logs a failed load, shows the grid without events and still takes reminders', async () => {
    const rendered = await renderHome({ props: { loadCalendar: () => Promise.reject(new Error('chunk missing')) } });
    expect(rendered.logs.map((entry) => entry.event)).toEqual(['home.marketing_calendar_load_failed']);
    expect(rendered.logs[0]).toMatchObject({ level: 'error', detail: 'chunk missing', recoverable: true });
    expect(chips(1)).toEqual([]);
    expect(container.textContent).not.toContain('营销日历数据加载中。');
    await click(cell(3).querySelector('.home-cell-date') as HTMLElement);
    expect(container.querySelector('.home-reminder-form')).not.toBeNull();
  });
});

describe('announcements and status', () => {
  it('shows only the fixed notices and a checking version before the version check answers', async () => {
    const rendered = await renderHome();
    expect([...container.querySelectorAll('.home-announcement strong')].map((item) => item.textContent)).toEqual([
      '桌面端稳定性持续收口',
      '电商套图生成流程优化',
    ]);
    const items = [...container.querySelectorAll('.home-status-item')].map((item) => (item as HTMLElement).title);
    expect(items).toEqual([
      'Provider Key：待配置',
      '本地存储：3 个素材',
      '任务队列：0 个运行中',
      '已启用工具：5 个',
      '软件版本：v1.0.4 · 检查中',
    ]);
    await click(container.querySelectorAll('.home-status-item')[1]);
    expect(rendered.onNavigate).toHaveBeenCalledWith('gallery');
  });

  it('puts a forced update first, with remote notes shown as plain text', async () => {
    const info: VersionInfo = {
      currentVersion: '1.0.4',
      latestVersion: '1.1.0',
      minSupportedVersion: '1.1.0',
      updateAvailable: true,
      forceUpdate: true,
      downloadUrl: 'https://example.com/dl',
      releaseNotes: '  <b>修复</b> 若干问题  ',
      publishedAt: '2026-07-03T10:00:00Z',
    };
    await renderHome({ props: { updateInfo: info } });
    const first = container.querySelector('.home-announcement') as HTMLElement;
    expect(first.textContent).toContain('2026-07');
    expect(first.textContent).toContain('发现新版本 1.1.0');
    expect(first.textContent).toContain('必更');
    await click(first);
    const dialog = container.querySelector('[aria-label="发现新版本 1.1.0 公告详情"]') as HTMLElement;
    expect(dialog.querySelector('.home-announcement-detail')?.textContent).toBe('<b>修复</b> 若干问题');
    expect(dialog.querySelector('b')).toBeNull();
    expect(button('前往官网下载')).toBeTruthy();
    expect(container.querySelectorAll('.home-status-item')[4].textContent).toContain('v1.0.4 · 需更新');
  });
});
