import { Suspense, lazy } from 'react';
import type { SettingsContext, SettingsSection } from './types';

// Sections load on first use.
const DesktopSection = lazy(() => import('./DesktopSection'));
const StorageSection = lazy(() => import('./StorageSection'));

export const SETTINGS_SECTIONS: readonly { id: SettingsSection; label: string; loading: string }[] = [
  { id: 'model', label: '模型与 API', loading: '正在加载模型与 API...' },
  { id: 'agents', label: 'Agent 中心', loading: '正在加载 Agent 中心...' },
  { id: 'desktop', label: '桌面端偏好', loading: '正在加载桌面端偏好...' },
  { id: 'storage', label: '本地存储', loading: '正在加载本地存储...' },
];

export interface SettingsPageProps {
  section: SettingsSection;
  onSectionChange: (section: SettingsSection) => void;
  context: SettingsContext;
}

export default function SettingsPage({ section, onSectionChange, context }: SettingsPageProps) {
  const active = SETTINGS_SECTIONS.find((item) => item.id === section) ?? SETTINGS_SECTIONS[0];
  return (
    <div className="settings-page">
      <div className="segmented settings-sections" role="tablist" aria-label="设置分区">
        {SETTINGS_SECTIONS.map((item) => (
          <button
            key={item.id}
            type="button"
            role="tab"
            aria-selected={item.id === active.id}
            className={item.id === active.id ? 'active' : undefined}
            data-section={item.id}
            onClick={() => onSectionChange(item.id)}
          >
            {item.label}
          </button>
        ))}
      </div>
      <Suspense fallback={<p className="loading-state">{active.loading}</p>}>
        {active.id === 'desktop' && <DesktopSection context={context} />}
        {active.id === 'storage' && <StorageSection context={context} />}
        {(active.id === 'model' || active.id === 'agents') && (
          <section className="panel" data-section={active.id}>
            <p className="empty-state">{active.label}将在后续版本中提供。</p>
          </section>
        )}
      </Suspense>
    </div>
  );
}
