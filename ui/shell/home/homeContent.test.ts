import { describe, expect, it } from 'vitest';
import type { VersionInfo } from '../updateCheck';
import { AUTHOR_CONTACTS, authorChannels, buildAnnouncements, statusItems, suggestedToolTarget } from './homeContent';

const info = (overrides: Partial<VersionInfo>): VersionInfo => ({
  currentVersion: '1.0.4',
  latestVersion: '1.0.5',
  minSupportedVersion: '1.0.0',
  updateAvailable: true,
  forceUpdate: false,
  ...overrides,
});

describe('announcements', () => {
  it.each([
    ['no update information', undefined, ['desktop-stability', 'marketing-image-flow']],
    ['the current version', info({ updateAvailable: false }), ['desktop-stability', 'marketing-image-flow']],
    ['an optional update', info({}), ['app-version-update', 'desktop-stability', 'marketing-image-flow']],
  ])('with %s', (_name, update, keys) => {
    expect(buildAnnouncements(update, '1.0.4').map((item) => item.key)).toEqual(keys);
  });

  it.each([
    [
      {
        forceUpdate: true,
        publishedAt: '2026-06-30T23:30:00-02:00',
        downloadUrl: 'https://d',
        releaseNotesUrl: 'https://n',
      },
      { tag: '必更', date: '2026-07', actionUrl: 'https://d' },
    ],
    [
      { publishedAt: 'not a date', releaseNotesUrl: 'https://n' },
      { tag: '更新', date: '最新', actionUrl: 'https://n' },
    ],
    [{ publishedAt: null }, { date: '最新', actionUrl: '', detail: '最新版本 1.0.5 已发布，请前往官网下载并安装。' }],
    [
      { releaseNotes: '  修复若干问题\n  ', currentVersion: '' },
      { detail: '修复若干问题', desc: '当前 1.0.3，官网可下载最新安装包。' },
    ],
  ])('builds the update notice from %o', (overrides, expected) => {
    const [notice] = buildAnnouncements(info(overrides), '1.0.3');
    expect(notice).toMatchObject({ title: '发现新版本 1.0.5', actionLabel: '前往官网下载', ...expected });
  });
});

describe('status row', () => {
  it.each([
    [undefined, 'v1.0.4 · 检查中', 'yellow'],
    [info({ updateAvailable: false }), 'v1.0.4 · 已是最新', 'green'],
    [info({}), 'v1.0.4 · 有新版本', 'yellow'],
    [info({ forceUpdate: true, currentVersion: '' }), 'v1.0.3 · 需更新', 'red'],
  ])('reads the version item', (updateInfo, value, colour) => {
    const version = statusItems({
      keyReady: true,
      assetCount: 0,
      runningTaskCount: 0,
      enabledToolCount: 5,
      desktopAppVersion: updateInfo?.currentVersion === '' ? '1.0.3' : '1.0.4',
      updateInfo,
    })[4];
    expect([version.value, version.colour, version.target]).toEqual([value, colour, 'settings']);
  });

  it('colours the key and queue items by their state', () => {
    const items = statusItems({
      keyReady: false,
      assetCount: 12,
      runningTaskCount: 2,
      enabledToolCount: 5,
      desktopAppVersion: '1.0.4',
    });
    expect(items.map((item) => [item.label, item.value, item.colour, item.target])).toEqual([
      ['Provider Key', '待配置', 'yellow', 'settings'],
      ['本地存储', '12 个素材', 'green', 'gallery'],
      ['任务队列', '2 个运行中', 'yellow', 'tasks'],
      ['已启用工具', '5 个', 'blue', 'tools'],
      ['软件版本', 'v1.0.4 · 检查中', 'yellow', 'settings'],
    ]);
  });
});

it('lists the five channels, the group row copying the messaging id', () => {
  const channels = authorChannels({ ...AUTHOR_CONTACTS, wechatId: 'merx-wx', qqNumber: '12345' });
  expect(channels.map((channel) => [channel.label, channel.actionText, channel.noticeName])).toEqual([
    ['公众号', '复制名称', '公众号'],
    ['抖音号', '复制名称', '抖音号'],
    ['微信', '复制微信', '微信'],
    ['QQ', '复制 QQ', 'QQ'],
    ['交流售后群', '复制微信', '售后群微信'],
  ]);
  expect(channels[4]).toMatchObject({ value: '联系微信 merx-wx', copyText: 'merx-wx' });
});

it('leaves out the channels the publisher has not filled in', () => {
  const channels = authorChannels({
    officialAccount: 'MERX电商工具箱',
    shortVideoAccount: ' ',
    wechatId: '',
    qqNumber: '',
  });
  expect(channels.map((channel) => channel.label)).toEqual(['公众号']);
});

it.each([
  ['电商套图生成', { kind: 'tool', toolId: 'main-image' }],
  ['ROI / 利润计算器', { kind: 'tool', toolId: 'roi-calculator' }],
  ['文生图', { kind: 'tool', toolId: 'text-to-image' }],
  ['本地画廊', { kind: 'page', page: 'gallery' }],
  ['任务记录', { kind: 'page', page: 'tasks' }],
  ['未知工具', undefined],
])('suggested tool %s opens %o', (name, target) => expect(suggestedToolTarget(name)).toEqual(target));
