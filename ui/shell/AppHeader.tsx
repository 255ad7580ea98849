// The main window's header: the page title, the runtime badge and the API key status button.
import { keyBadge, useProviderTestOutcome } from '../providers/providerTestState';
import { navigationItem, runtimeBadge, type PageId } from './navigation';

export interface AppHeaderProps {
  page: PageId;
  keyReady: boolean;
  /** The provider in use, whose last connection test the key status also tells. */
  providerId?: string;
  onOpenModelSettings: () => void;
}

export function AppHeader({ page, keyReady, providerId = '', onOpenModelSettings }: AppHeaderProps) {
  const current = navigationItem(page);
  const keyState = keyBadge(keyReady, useProviderTestOutcome(providerId));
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
          className={`key-status${keyState.tone === 'ok' ? ' ready' : ''}`}
          title="打开模型与 API 设置"
          onClick={onOpenModelSettings}
        >
          {keyState.text}
        </button>
      </div>
    </header>
  );
}
