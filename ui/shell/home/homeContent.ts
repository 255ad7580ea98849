// The home page's own texts: announcements, the publisher's channels and the status row.
import { updateKind, type VersionInfo } from '../updateCheck';
import type { PageId } from '../navigation';

export interface HomeAnnouncement {
  key: string;
  date: string;
  tag: string;
  title: string;
  desc: string;
  detail: string;
  actionLabel?: string;
  actionUrl?: string;
}

export const FIXED_ANNOUNCEMENTS: readonly HomeAnnouncement[] = [
  {
    key: 'desktop-stability',
    date: '2026-06',
    tag: '版本',
    title: '桌面端稳定性持续收口',
    desc: '首页、工具窗口、任务记录和画廊继续优化。',
    detail:
      '本轮桌面端更新集中处理稳定性：首页营销日历改为按需加载，工具窗口的打开和关闭更可靠，本地任务队列在重启后能继续追踪，画廊素材的读取和清理更稳妥，运行日志记录得更完整，便于定位问题。',
  },
  {
    key: 'marketing-image-flow',
    date: '2026-05',
    tag: '图片',
    title: '电商套图生成流程优化',
    desc: '商品图、参考风格和画廊入库走统一工具底座。',
    detail:
      '电商套图生成工具已统一商品素材、参考风格、生成计划、任务记录和画廊入库路径，后续继续围绕批量生成、失败恢复和结果复用优化。',
  },
];

/** "2026-06" from an ISO time in UTC, or "最新" when it does not parse. */
function publicationMonth(publishedAt: string | null | undefined): string {
  if (!publishedAt) return '最新';
  const time = new Date(publishedAt);
  if (Number.isNaN(time.getTime())) return '最新';
  return `${time.getUTCFullYear()}-${String(time.getUTCMonth() + 1).padStart(2, '0')}`;
}

export function buildAnnouncements(updateInfo: VersionInfo | undefined, desktopAppVersion: string): HomeAnnouncement[] {
  if (!updateInfo) return [...FIXED_ANNOUNCEMENTS];
  const kind = updateKind(updateInfo);
  if (kind === 'current') return [...FIXED_ANNOUNCEMENTS];
  const notes = (updateInfo.releaseNotes ?? '').trim();
  const update: HomeAnnouncement = {
    key: 'app-version-update',
    date: publicationMonth(updateInfo.publishedAt),
    tag: kind === 'forced' ? '必更' : '更新',
    title: `发现新版本 ${updateInfo.latestVersion}`,
    desc: `当前 ${updateInfo.currentVersion || desktopAppVersion}，官网可下载最新安装包。`,
    detail: notes || `最新版本 ${updateInfo.latestVersion} 已发布，请前往官网下载并安装。`,
    actionLabel: '前往官网下载',
    actionUrl: updateInfo.downloadUrl || updateInfo.releaseNotesUrl || '',
  };
  return [update, ...FIXED_ANNOUNCEMENTS];
}

// ---------------------------------------------------------------------------------------------------------
// The publisher's channels: configurable content of the home page.

export interface AuthorChannel {
  label: string;
  value: string;
  actionText: string;
  copyText: string;
  noticeName: string;
  /** Address of a QR picture shipped with the interface; the popover shows only when one is configured. */
  qrImageUrl?: string;
}

export interface AuthorContacts {
  officialAccount: string;
  shortVideoAccount: string;
  wechatId: string;
  qqNumber: string;
  officialAccountQr?: string;
  shortVideoQr?: string;
}

// The publisher fills in the channels it runs; a channel without a value is not shown, so no guessed
// account or number ever reaches a user.
export const AUTHOR_CONTACTS: AuthorContacts = {
  officialAccount: 'MERX电商工具箱',
  shortVideoAccount: 'MERX电商工具箱',
  wechatId: '',
  qqNumber: '',
};

export function authorChannels(contacts: AuthorContacts): AuthorChannel[] {
  return [
    {
      label: '公众号',
      value: contacts.officialAccount,
      actionText: '复制名称',
      copyText: contacts.officialAccount,
      noticeName: '公众号',
      qrImageUrl: contacts.officialAccountQr,
    },
    {
      label: '抖音号',
      value: contacts.shortVideoAccount,
      actionText: '复制名称',
      copyText: contacts.shortVideoAccount,
      noticeName: '抖音号',
      qrImageUrl: contacts.shortVideoQr,
    },
    {
      label: '微信',
      value: contacts.wechatId,
      actionText: '复制微信',
      copyText: contacts.wechatId,
      noticeName: '微信',
    },
    { label: 'QQ', value: contacts.qqNumber, actionText: '复制 QQ', copyText: contacts.qqNumber, noticeName: 'QQ' },
    {
      label: '交流售后群',
      value: contacts.wechatId && `联系微信 ${contacts.wechatId}`,
      actionText: '复制微信',
      copyText: contacts.wechatId,
      noticeName: '售后群微信',
    },
  ].filter((channel) => channel.copyText.trim() !== '');
}

// ---------------------------------------------------------------------------------------------------------
// Status row

export type StatusColour = 'green' | 'yellow' | 'red' | 'blue';

export interface StatusItem {
  label: string;
  value: string;
  colour: StatusColour;
  icon: string;
  target: PageId;
}

export interface StatusInputs {
  keyReady: boolean;
  assetCount: number;
  runningTaskCount: number;
  enabledToolCount: number;
  desktopAppVersion: string;
  updateInfo?: VersionInfo;
}

export function statusItems(input: StatusInputs): StatusItem[] {
  let versionValue: string;
  let versionColour: StatusColour;
  if (!input.updateInfo) {
    versionValue = `v${input.desktopAppVersion} · 检查中`;
    versionColour = 'yellow';
  } else {
    const version = input.updateInfo.currentVersion || input.desktopAppVersion;
    const kind = updateKind(input.updateInfo);
    versionValue = `v${version} · ${kind === 'forced' ? '需更新' : kind === 'optional' ? '有新版本' : '已是最新'}`;
    versionColour = kind === 'forced' ? 'red' : kind === 'optional' ? 'yellow' : 'green';
  }
  return [
    {
      label: 'Provider Key',
      value: input.keyReady ? '已就绪' : '待配置',
      colour: input.keyReady ? 'green' : 'yellow',
      icon: '🔑',
      target: 'settings',
    },
    { label: '本地存储', value: `${input.assetCount} 个素材`, colour: 'green', icon: '🗂', target: 'gallery' },
    {
      label: '任务队列',
      value: `${input.runningTaskCount} 个运行中`,
      colour: input.runningTaskCount > 0 ? 'yellow' : 'green',
      icon: '⏱',
      target: 'tasks',
    },
    { label: '已启用工具', value: `${input.enabledToolCount} 个`, colour: 'blue', icon: '🧰', target: 'tools' },
    { label: '软件版本', value: versionValue, colour: versionColour, icon: 'ℹ', target: 'settings' },
  ];
}

// ---------------------------------------------------------------------------------------------------------
// Suggested tools of an event: tools open the tool, the gallery and task record open their pages.

export type SuggestedToolTarget = { kind: 'tool'; toolId: string } | { kind: 'page'; page: PageId };

const SUGGESTED_TOOL_TARGETS: Readonly<Record<string, SuggestedToolTarget>> = {
  电商套图生成: { kind: 'tool', toolId: 'main-image' },
  'ROI / 利润计算器': { kind: 'tool', toolId: 'roi-calculator' },
  文生图: { kind: 'tool', toolId: 'text-to-image' },
  本地画廊: { kind: 'page', page: 'gallery' },
  任务记录: { kind: 'page', page: 'tasks' },
};

export function suggestedToolTarget(name: string): SuggestedToolTarget | undefined {
  return SUGGESTED_TOOL_TARGETS[name];
}
