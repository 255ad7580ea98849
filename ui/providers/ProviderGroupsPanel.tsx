// "其他 API 站点管理": the providers other than the current one, by group, each group with the presets it still
// lacks and a card per provider.
import type { LogEntry } from '../core/logEntries';
import type { ProviderConfig } from './catalog';
import { ProviderCard } from './ProviderCard';
import { PROVIDER_GROUPS, roleLabel } from './providerSettingsModel';
import type { ProviderGroupsView } from './useProviderGroupsView';
import type { UpdateProvider } from './useProviderListUpdate';

interface ProviderGroupsPanelProps {
  view: ProviderGroupsView;
  /** The providers other than the current one, in display order. */
  others: ProviderConfig[];
  current: ProviderConfig;
  backup: ProviderConfig | undefined;
  keyPresence: Record<string, boolean>;
  /** The built-in providers of the type the list lacks. */
  missing: (type: ProviderConfig['providerType']) => ProviderConfig[];
  onAddPreset: (entry: ProviderConfig) => void;
  update: UpdateProvider;
  saveKey: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
  log: (entries: LogEntry[]) => void;
}

export function ProviderGroupsPanel(props: ProviderGroupsPanelProps) {
  const { view, others, current, backup, keyPresence, missing, onAddPreset, update, saveKey, log } = props;
  return (
    <div className="provider-others">
      <button
        type="button"
        className="provider-others-toggle"
        aria-expanded={view.othersOpen}
        onClick={view.toggleOthers}
      >
        其他 API 站点管理
      </button>
      <span className="muted">只在需要切换、添加或维护其他 Provider 时展开。</span>
      {view.othersOpen &&
        PROVIDER_GROUPS.map((group) => {
          const members = others.filter((provider) => provider.providerType === group.id);
          const open = view.openGroups.has(group.id);
          const presets = group.id === 'openai-compatible' ? [] : missing(group.id);
          return (
            <section key={group.id} className="provider-group" data-group={group.id}>
              <button
                type="button"
                className="provider-group-toggle"
                aria-expanded={open}
                onClick={() => view.toggleGroup(group.id)}
              >
                {group.title}（{members.length}）
              </button>
              {open && (
                <>
                  {presets.length > 0 && (
                    <div className="toolbar">
                      {presets.map((entry) => (
                        <button key={entry.id} type="button" onClick={() => onAddPreset(entry)}>
                          {group.id === 'official' ? '添加官方预设' : '添加自定义入口'}：{entry.name}
                        </button>
                      ))}
                    </div>
                  )}
                  {members.map((provider) => (
                    <ProviderCard
                      key={provider.id}
                      provider={provider}
                      role={roleLabel(provider, current, backup)}
                      keyReady={keyPresence[provider.id] === true}
                      expanded={view.expandedId === provider.id}
                      onToggle={() => view.toggleExpanded(provider.id)}
                      update={update}
                      saveKey={saveKey}
                      log={log}
                    />
                  ))}
                </>
              )}
            </section>
          );
        })}
    </div>
  );
}
