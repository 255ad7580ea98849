import { Suspense, lazy } from 'react';
import { selectedProvider } from '../../providers/catalog';
import type { SettingsContext, SettingsSection } from './types';
import '../../providers/providers.css';

// Sections load on first use.
const DesktopSection = lazy(() => import('./DesktopSection'));
const StorageSection = lazy(() => import('./StorageSection'));
const ProviderSettingsSection = lazy(() => import('../../providers/ProviderSettingsSection'));
const AgentCenterSection = lazy(() => import('../../providers/AgentCenterSection'));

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
        {active.id === 'model' && <ProviderSettingsSection context={context} />}
        {active.id === 'agents' && <AgentCenterSection context={context} />}
      </Suspense>
      <ProviderHealthStrip context={context} />
    </div>
  );
}

/** The selected provider at a glance: its key state and its default model of each kind. */
export function ProviderHealthStrip({ context }: { context: SettingsContext }) {
  const provider = selectedProvider(context.providers, context.selectedProviderId);
  if (!provider) return null;
  const keyReady = context.keyPresence[provider.id] === true;
  const tiles: [string, string][] = [
    ['默认 Provider', `${provider.name} · ${keyReady ? 'Key 已保存' : '等待保存 Key'}`],
    ['文字模型', provider.llmModel || '未配置'],
    ['视觉理解', provider.visionModel || '未配置'],
    ['图片模型', provider.imageModel || '未配置'],
    ['视频模型', provider.videoModel || '未配置'],
  ];
  return (
    <div className="settings-health" data-health-strip>
      {tiles.map(([label, value]) => (
        <div key={label}>
          <span>{label}</span>
          <strong>{value}</strong>
        </div>
      ))}
    </div>
  );
}
