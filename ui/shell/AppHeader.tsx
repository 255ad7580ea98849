// The main window's header: the page title, the runtime badge and the API key status button.
import { navigationItem, runtimeBadge, type PageId } from './navigation';

export interface AppHeaderProps {
  page: PageId;
  keyReady: boolean;
  onOpenModelSettings: () => void;
}

export function AppHeader({ page, keyReady, onOpenModelSettings }: AppHeaderProps) {
  const current = navigationItem(page);
  const badge = typeof window === 'undefined' ? 'RELEASE' : runtimeBadge(window.location);
  return (
    <header className="app-header">
      <div className="header-titles">
        <h1>{current.title}</h1>
        <p>{current.subtitle}</p>
      </div>
      <div className="header-actions">
        <span
          className={`runtime-badge ${badge.toLowerCase()}`}
          title={badge === 'RELEASE' ? '安装包发布运行时：会严格执行服务器版本策略。' : undefined}
        >
          {badge}
        </span>
        <button
          type="button"
          className={`key-status${keyReady ? ' ready' : ''}`}
          title="打开模型与 API 设置"
          onClick={onOpenModelSettings}
        >
          {keyReady ? 'Key 已保存' : '未配置 Key'}
        </button>
      </div>
    </header>
  );
}
