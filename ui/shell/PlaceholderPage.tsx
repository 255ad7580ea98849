import type { PageId } from './navigation';

const NOTES: Readonly<Partial<Record<PageId, string>>> = {
  home: '营销日历、产品公告和运行状态将在后续版本中提供。',
  tools: '工具卡片与工具窗口将在后续版本中提供。',
  gallery: '本地生成历史与素材管理将在后续版本中提供。',
  logs: '日志检索、筛选与导出将在后续版本中提供。',
  settings: '模型与 API、智能体、存储与诊断设置将在后续版本中提供。',
};

/** Honest empty state of a page that is not built yet. */
export function PlaceholderPage({ page }: { page: PageId }) {
  return (
    <section className="panel placeholder-page" data-page={page}>
      <p className="empty-state">{NOTES[page] ?? '此页面尚未提供。'}</p>
    </section>
  );
}
