// The main window's pages, in sidebar order, with the header each shows.

export type PageId = 'home' | 'tools' | 'tasks' | 'gallery' | 'logs' | 'settings';

export interface NavigationItem {
  id: PageId;
  label: string;
  title: string;
  subtitle: string;
}

export const NAVIGATION_ITEMS: readonly NavigationItem[] = [
  { id: 'home', label: '首页', title: '首页', subtitle: '查看电商营销日历、产品公告和当前软件运行状态' },
  { id: 'tools', label: '电商工具箱', title: '电商工具箱', subtitle: '按平台档案运行独立工具，批量任务会进入本地队列' },
  { id: 'tasks', label: '任务记录', title: '任务记录', subtitle: '追踪本机任务状态、进度和产物写入情况' },
  { id: 'gallery', label: '画廊', title: '画廊', subtitle: '管理本地生成历史和可复用素材' },
  { id: 'logs', label: '系统日志', title: '系统日志', subtitle: '第一时间定位 Provider、任务队列和本地存储问题' },
  { id: 'settings', label: '系统设置', title: '系统设置', subtitle: '配置 Provider、模型列表和本机安全存储' },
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
