// "模型与 API": the main and backup provider, base URLs, model lists and their curation, default models,
// the connection test and the API keys. Only view state lives here; every change of a provider is handed to
// the shell as the whole new list.
import { useMemo } from 'react';
import { openExternalUrl } from '../core/bridge';
import { builtInProviders, preferencesForSelectedProvider, type ProviderConfig } from './catalog';
import { ActiveProviderPanel } from './ActiveProviderPanel';
import { ProviderCard } from './ProviderCard';
import { ProviderGroupsPanel } from './ProviderGroupsPanel';
import {
  backupProvider,
  currentProvider,
  providerSettingsEntry,
  providerSettingsErrorEntry,
  REGISTER_LINKS,
  sortForGroups,
} from './providerSettingsModel';
import type { ProviderSectionProps } from './sectionContext';
import { useProviderGroupsView } from './useProviderGroupsView';
import { useProviderListUpdate } from './useProviderListUpdate';
import './providers.css';

export function ModelProviderSettingsPanel({ context }: ProviderSectionProps) {
  const { providers, keyPresence, preferences, selectedProviderId, log } = context;
  const current = currentProvider(providers, selectedProviderId);
  const backup = backupProvider(providers, preferences.fallbackProviderId, current);
  const sorted = useMemo(() => sortForGroups(providers), [providers]);
  const view = useProviderGroupsView(() => sorted.find((provider) => provider.id !== current?.id)?.id);
  const { update, latest } = useProviderListUpdate(providers, context.updateProviders);

  const builtIns = useMemo(() => builtInProviders(), []);
  const missing = (type: ProviderConfig['providerType']) =>
    builtIns.filter((entry) => entry.providerType === type && !providers.some((provider) => provider.id === entry.id));

  const addPreset = (entry: ProviderConfig) => {
    context.updateProviders(sortForGroups([...latest(), entry]));
    view.openOthers();
    view.showProvider(entry);
    log([providerSettingsEntry(entry, 'info', 'provider.preset_added', '已添加 Provider 官方预设')]);
  };

  const switchProvider = (nextId: string) => {
    const next = providers.find((provider) => provider.id === nextId);
    if (!next) return;
    if (current && nextId !== current.id) {
      context.patchPreferences(
        preferencesForSelectedProvider(
          { defaultProviderId: preferences.defaultProviderId, fallbackProviderId: preferences.fallbackProviderId },
          current.id,
          nextId,
        ),
      );
      log([
        providerSettingsEntry(next, 'info', 'provider.primary_changed', '主用 Provider 已更新', {
          previousProviderId: current.id,
        }),
      ]);
    }
    view.showProvider(next);
  };

  const openRegister = (provider: ProviderConfig) => {
    const url = REGISTER_LINKS[provider.id];
    if (!url) return;
    openExternalUrl(url)
      .then(() =>
        log([
          providerSettingsEntry(
            provider,
            'info',
            'provider.register_link_opened',
            '已打开 Provider 注册/获取 Key 页面',
            { url },
          ),
        ]),
      )
      .catch((error: unknown) =>
        log([
          providerSettingsErrorEntry(
            provider,
            'provider.register_link_open_failed',
            'ProviderSettings.openRegister',
            error,
          ),
        ]),
      );
  };

  if (!current)
    return (
      <section className="panel" data-section="model">
        <p className="empty-state">没有可用的 Provider。</p>
      </section>
    );
  const currentReady = keyPresence[current.id] === true;
  const others = sorted.filter((provider) => provider.id !== current.id);
  const relayPresets = missing('openai-compatible');

  return (
    <section className="panel provider-settings" data-section="model">
      <div className="panel-header">
        <div>
          <h2>模型与 API 设置</h2>
          <p className="muted">每个 Provider 独立设置文字、图片、视频默认模型，工具箱后续会按能力自动调用。</p>
        </div>
      </div>

      <ActiveProviderPanel
        current={current}
        currentReady={currentReady}
        backup={backup}
        providers={providers}
        onSwitch={switchProvider}
        onRegister={openRegister}
      />

      <ProviderCard
        key={current.id}
        provider={current}
        role="当前使用"
        keyReady={currentReady}
        expanded
        update={update}
        saveKey={context.saveProviderKey}
        log={log}
      />

      {relayPresets.length > 0 && (
        <div className="provider-add-strip toolbar">
          <span>添加外部中转 API</span>
          {relayPresets.map((entry) => (
            <button key={entry.id} type="button" onClick={() => addPreset(entry)}>
              {entry.name}
            </button>
          ))}
        </div>
      )}

      <ProviderGroupsPanel
        view={view}
        others={others}
        current={current}
        backup={backup}
        keyPresence={keyPresence}
        missing={missing}
        onAddPreset={addPreset}
        update={update}
        saveKey={context.saveProviderKey}
        log={log}
      />
    </section>
  );
}

export default ModelProviderSettingsPanel;
