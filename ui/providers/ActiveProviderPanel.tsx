// The provider in use: its name, base URL and key state, the switch to another provider, the link to register
// with it, and the backup.
import type { ProviderConfig } from './catalog';
import { REGISTER_LINKS } from './providerSettingsModel';
import { keyBadge, useProviderTestOutcome } from './providerTestState';

interface ActiveProviderPanelProps {
  current: ProviderConfig;
  currentReady: boolean;
  backup: ProviderConfig | undefined;
  providers: ProviderConfig[];
  onSwitch: (id: string) => void;
  onRegister: (provider: ProviderConfig) => void;
}

export function ActiveProviderPanel(props: ActiveProviderPanelProps) {
  const { current, currentReady, backup, providers, onSwitch, onRegister } = props;
  const badge = keyBadge(currentReady, useProviderTestOutcome(current.id));
  return (
    <div className="provider-active" data-active-provider={current.id}>
      <div>
        <span className="eyebrow">当前 API</span>
        <strong>{current.name}</strong>
        <span className="muted provider-base-url">{current.baseURL}</span>
        <span className={`status-badge ${badge.tone}`} data-active-key-badge={badge.tone}>
          {badge.text}
        </span>
      </div>
      <div className="toolbar">
        <label className="provider-field">
          <span>切换 API 站点</span>
          <select value={current.id} data-field="active-provider" onChange={(event) => onSwitch(event.target.value)}>
            {providers.map((provider) => (
              <option key={provider.id} value={provider.id}>
                {provider.name}
              </option>
            ))}
          </select>
        </label>
        {REGISTER_LINKS[current.id] && (
          <button type="button" onClick={() => onRegister(current)}>
            注册 / 获取 Key
          </button>
        )}
        {backup && backup.id !== current.id && <span className="tag">备用：{backup.name}</span>}
      </div>
    </div>
  );
}
