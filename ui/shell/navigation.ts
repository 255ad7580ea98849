// The main window's pages, in sidebar order, with the header each shows.

export type PageId = 'home' | 'tools' | 'tasks' | 'gallery' | 'logs' | 'settings';

export interface NavigationItem {
  id: PageId;
  label: string;
  title: string;
  subtitle: string;
  /** Outline icon on a 20 × 20 grid: path data stroked with the text colour (see `NavIcon`). */
  icon: readonly string[];
}

// One style for every icon: 1.5 wide round strokes, no fills, straight edges on the pixel grid.
const ICONS: Readonly<Record<PageId, readonly string[]>> = {
  // a house with a door
  home: ['M3 9.25 10 3.5l7 5.75', 'M4.75 8v8.25h10.5V8', 'M8.25 16.25V12h3.5v4.25'],
  // a toolbox: lid band, handle and latch
  tools: [
    'M3.75 6.75h12.5a1 1 0 0 1 1 1v8a1 1 0 0 1-1 1H3.75a1 1 0 0 1-1-1v-8a1 1 0 0 1 1-1Z',
    'M7.25 6.75v-2a1 1 0 0 1 1-1h3.5a1 1 0 0 1 1 1v2',
    'M2.75 11h14.5',
    'M8.75 10.25v2h2.5v-2',
  ],
  // a clipboard with a tick
  tasks: [
    'M6.75 3.75h-1.5a1 1 0 0 0-1 1v11.5a1 1 0 0 0 1 1h9.5a1 1 0 0 0 1-1V4.75a1 1 0 0 0-1-1h-1.5',
    'M7.75 2.75h4.5v2.5h-4.5Z',
    'm7.25 11.25 2 2 3.5-3.75',
  ],
  // a picture: frame, sun and hills
  gallery: [
    'M3.75 3.75h12.5a1 1 0 0 1 1 1v10.5a1 1 0 0 1-1 1H3.75a1 1 0 0 1-1-1V4.75a1 1 0 0 1 1-1Z',
    'M7 9a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3Z',
    'm2.75 14.25 4-4 3.5 3.5 2.5-2.5 4.5 4.5',
  ],
  // log lines with their level marks
  logs: ['M3.25 4.75h1.5', 'M3.25 10h1.5', 'M3.25 15.25h1.5', 'M7.75 4.75h9', 'M7.75 10h6.5', 'M7.75 15.25h8'],
  // two sliders
  settings: [
    'M2.75 6.25h7',
    'M15.25 6.25h2',
    'M2.75 13.75h2',
    'M10.25 13.75h7',
    'M12.5 8.5a2.25 2.25 0 1 0 0-4.5 2.25 2.25 0 0 0 0 4.5Z',
    'M7.5 16a2.25 2.25 0 1 0 0-4.5 2.25 2.25 0 0 0 0 4.5Z',
  ],
};

export const NAVIGATION_ITEMS: readonly NavigationItem[] = [
  {
    id: 'home',
    label: '首页',
    title: '首页',
    subtitle: '查看电商营销日历、产品公告和当前软件运行状态',
    icon: ICONS.home,
  },
  {
    id: 'tools',
    label: '电商工具箱',
    title: '电商工具箱',
    subtitle: '按平台档案运行独立工具，批量任务会进入本地队列',
    icon: ICONS.tools,
  },
  {
    id: 'tasks',
    label: '任务记录',
    title: '任务记录',
    subtitle: '追踪本机任务状态、进度和产物写入情况',
    icon: ICONS.tasks,
  },
  { id: 'gallery', label: '画廊', title: '画廊', subtitle: '管理本地生成历史和可复用素材', icon: ICONS.gallery },
  {
    id: 'logs',
    label: '系统日志',
    title: '系统日志',
    subtitle: '第一时间定位 Provider、任务队列和本地存储问题',
    icon: ICONS.logs,
  },
  {
    id: 'settings',
    label: '系统设置',
    title: '系统设置',
    subtitle: '配置 Provider、模型列表和本机安全存储',
    icon: ICONS.settings,
  },
];

export function navigationItem(id: PageId): NavigationItem {
  return NAVIGATION_ITEMS.find((item) => item.id === id) ?? NAVIGATION_ITEMS[0];
}

/** "LOCAL" when served over http from a development address, else the installed "RELEASE" runtime. */
export function runtimeBadge(location: { protocol: string; hostname: string }): 'RELEASE' | 'LOCAL' {
  const host = location.hostname.replace(/^\[|\]$/g, '');
  const local = host === 'localhost' || host === '127.0.0.1' || host === '::1';
  return location.protocol.startsWith('http') && local ? 'LOCAL' : 'RELEASE';
}
