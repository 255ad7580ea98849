// One provider's card: a header with its default models, type and key state, and when expanded the panels for
// the default models, the connection, the model pool and the key, above the status of the card's last request.
import type { LogEntry } from '../core/logEntries';
import type { ProviderConfig } from './catalog';
import { ModelPoolPanel } from './ModelPoolPanel';
import { ModelSlotsPanel } from './ModelSlotsPanel';
import { ProviderConnectionPanel } from './ProviderConnectionPanel';
import { ProviderKeyPanel } from './ProviderKeyPanel';
import { SLOTS, typeLabel } from './providerSettingsModel';
import { useBaseUrlField } from './useBaseUrlField';
import { useModelPool } from './useModelPool';
import { useProviderCardActions } from './useProviderCardActions';
import type { UpdateProvider } from './useProviderListUpdate';

export interface ProviderCardProps {
  provider: ProviderConfig;
  role: string;
  keyReady: boolean;
  expanded: boolean;
  onToggle?: () => void;
  update: UpdateProvider;
  saveKey: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
  log: (entries: LogEntry[]) => void;
}

export function ProviderCard(props: ProviderCardProps) {
  const { provider, role, keyReady, expanded, onToggle, update, saveKey, log } = props;
  const pool = useModelPool(provider, expanded);
  const baseUrl = useBaseUrlField(provider, update);
  const actions = useProviderCardActions({ provider, keyReady, update, saveKey, log, onModelsRead: pool.resetLimit });
  const { busy, status } = actions;
  // One current message per card: editing the Base URL retires the last request's message about the old one.
  const connectionField = {
    ...baseUrl,
    change: (text: string) => {
      actions.clearStatus();
      baseUrl.change(text);
    },
  };
  const enabledCount = provider.models.length;
  const slotLine = SLOTS.map((slot) => provider[slot.key] || slot.empty).join(' · ');

  return (
    <article className={`provider-card${expanded ? ' expanded' : ''}`} data-provider-card={provider.id}>
      <header className="provider-card-header">
        <div>
          <h3>{provider.name}</h3>
          <p className="provider-slot-line">{slotLine}</p>
        </div>
        <div className="provider-badges">
          {role !== '' && <span className="tag">{role}</span>}
          <span className="tag">{typeLabel(provider.providerType)}</span>
          <span className={`status-badge ${keyReady ? 'ok' : 'warn'}`} data-key-badge>
            {keyReady ? '已保存 Key' : '未保存 Key'}
          </span>
          <span className="tag">{enabledCount} 个</span>
          {onToggle && (
            <button type="button" aria-expanded={expanded} onClick={onToggle}>
              {expanded ? '收起' : '展开'}
            </button>
          )}
        </div>
      </header>

      {expanded && (
        <div className="provider-card-body">
          <ModelSlotsPanel provider={provider} update={update} log={log} />
          <ProviderConnectionPanel
            field={connectionField}
            busy={busy !== ''}
            reading={busy === 'read'}
            onReadModels={() => void actions.readModels()}
          />
          <ModelPoolPanel provider={provider} pool={pool} update={update} log={log} />
          <ProviderKeyPanel provider={provider} keyReady={keyReady} actions={actions} />

          {status !== '' && (
            <p
              className={`provider-status${status.includes('成功') ? ' success' : ''}`}
              role="status"
              data-provider-status
            >
              {status}
            </p>
          )}
        </div>
      )}
    </article>
  );
}
