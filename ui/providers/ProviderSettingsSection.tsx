// "模型与 API": the main and backup provider, base URLs, model lists and their curation, default models,
// the connection test and the API keys. Only view state lives here; every change of a provider is handed to
// the shell as the whole new list.
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { openExternalUrl } from '../core/bridge';
import type { LogEntry } from '../core/logEntries';
import { applyModelList, builtInProviders, MODEL_CAPABILITIES, MODEL_CAPABILITY_LABELS, MODEL_CAPABILITY_SHORT_LABELS, preferencesForSelectedProvider, type ModelCapability, type ProviderConfig } from './catalog';
import { listProviderModels, testProviderTextModel } from './providerClient';
import {
  applyReadModels,
  applyTestedModel,
  backupProvider,
  bulkEnabled,
  currentProvider,
  filterPool,
  isHttpUrl,
  poolRows,
  PROVIDER_GROUPS,
  providerSettingsEntry,
  providerSettingsErrorEntry,
  REGISTER_LINKS,
  roleLabel,
  setSlot,
  slotChoices,
  SLOTS,
  slotView,
  sortForGroups,
  toggleCapability,
  toggleModel,
  typeLabel,
  type BulkReason,
  type PoolFilters,
  type ProviderGroup,
  type SlotKey,
} from './providerSettingsModel';
import { SecretInput } from './SecretInput';
import type { ProviderSectionProps } from './sectionContext';
import './providers.css';

const TOGGLE_CAPABILITIES = MODEL_CAPABILITIES.filter((tag) => MODEL_CAPABILITY_SHORT_LABELS[tag] !== undefined);
/** Rows rendered at once; the rest follow on request so a list of thousands of models never blocks the page. */
const POOL_PAGE = 300;

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

interface CardProps {
  provider: ProviderConfig;
  role: string;
  keyReady: boolean;
  expanded: boolean;
  onToggle?: () => void;
  update: (id: string, change: (provider: ProviderConfig) => ProviderConfig) => ProviderConfig | undefined;
  saveKey: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
  log: (entries: LogEntry[]) => void;
}

function ProviderCard({ provider, role, keyReady, expanded, onToggle, update, saveKey, log }: CardProps) {
  const [filters, setFilters] = useState<PoolFilters>({ search: '', type: 'all', state: 'all' });
  const [limit, setLimit] = useState(POOL_PAGE);
  const [keyText, setKeyText] = useState('');
  const [status, setStatus] = useState('');
  const [busy, setBusy] = useState<'' | 'read' | 'test' | 'save'>('');
  const [baseUrlText, setBaseUrlText] = useState(provider.baseURL);
  const [baseUrlError, setBaseUrlError] = useState('');
  const [lastBaseUrl, setLastBaseUrl] = useState(provider.baseURL);
  if (provider.baseURL !== lastBaseUrl) {
    setLastBaseUrl(provider.baseURL);
    setBaseUrlText(provider.baseURL);
  }

  const rows = useMemo(() => (expanded ? poolRows(provider) : []), [expanded, provider]);
  const shown = useMemo(() => filterPool(rows, filters), [rows, filters]);
  const enabledCount = provider.models.length;

  const changeFilters = (patch: Partial<PoolFilters>) => {
    setFilters((current) => ({ ...current, ...patch }));
    setLimit(POOL_PAGE);
  };

  const changeBaseUrl = (text: string) => {
    setBaseUrlText(text);
    if (!isHttpUrl(text)) {
      setBaseUrlError('Base URL 必须是以 http:// 或 https:// 开头的地址。');
      return;
    }
    setBaseUrlError('');
    update(provider.id, (current) => ({ ...current, baseURL: text.trim() }));
  };

  const changeSlot = (slot: SlotKey, model: string) => {
    const next = update(provider.id, (current) => setSlot(current, slot, model));
    if (!next) return;
    log([
      model === ''
        ? providerSettingsEntry(next, 'info', 'provider.model_slot.cleared', '默认调用模型已清空', { slot })
        : providerSettingsEntry(next, 'info', 'provider.model_slot.changed', '默认调用模型已更新', { slot, model }),
    ]);
  };

  const changeModel = (id: string, enabled: boolean) => {
    const next = update(provider.id, (current) => toggleModel(current, id, enabled));
    if (next) log([providerSettingsEntry(next, 'info', enabled ? 'provider.model.enabled' : 'provider.model.disabled', enabled ? '模型已启用' : '模型已禁用', { model: id })]);
  };

  const changeCapability = (id: string, tag: ModelCapability, on: boolean) => {
    const next = update(provider.id, (current) => toggleCapability(current, id, tag, on));
    if (next) {
      log([
        providerSettingsEntry(next, 'info', on ? 'provider.model_capability.enabled' : 'provider.model_capability.disabled', on ? '模型能力标签已启用' : '模型能力标签已禁用', {
          model: id,
          capability: tag,
        }),
      ]);
    }
  };

  const bulk = (reason: BulkReason) => {
    const beforeCount = provider.models.length;
    const ids = shown.map((row) => row.id);
    const next = update(provider.id, (current) => applyModelList(current, bulkEnabled(current, reason, ids)));
    if (next) log([providerSettingsEntry(next, 'info', 'provider.models.replaced', '已批量更新启用模型列表', { reason, beforeCount, afterCount: next.models.length })]);
  };

  const readModels = async () => {
    if (!keyReady) {
      setStatus('请先保存 API Key，再读取模型列表。');
      log([providerSettingsEntry(provider, 'warning', 'provider.models.no_key', '读取模型被阻止：当前 Provider 未保存 API Key')]);
      return;
    }
    setBusy('read');
    setStatus('');
    log([providerSettingsEntry(provider, 'info', 'provider.models.read_started', '开始读取 Provider 模型列表')]);
    const started = performance.now();
    try {
      const ids = await listProviderModels(provider);
      const durationMs = Math.round(performance.now() - started);
      if (ids.length === 0) {
        setStatus('供应商没有返回可用模型。');
        log([providerSettingsEntry(provider, 'warning', 'provider.models.empty', '模型列表读取成功，但供应商没有返回可用模型', {}, durationMs)]);
        return;
      }
      const next = update(provider.id, (current) => applyReadModels(current, ids));
      const enabled = next?.models.length ?? 0;
      setLimit(POOL_PAGE);
      setStatus(`已读取 ${ids.length} 个模型，当前默认模型已保留，并启用 ${enabled} 个常用模型。`);
      log([providerSettingsEntry(provider, 'info', 'provider.models.loaded', '模型列表读取成功', { modelCount: ids.length, enabledCount: enabled, durationMs }, durationMs)]);
    } catch (error) {
      setStatus(errorMessage(error));
      log([providerSettingsErrorEntry(provider, 'provider.models.failed', 'ProviderSettings.readModels', error)]);
    } finally {
      setBusy('');
    }
  };

  const testConnection = async () => {
    if (!keyReady) {
      setStatus('请先保存 API Key，再测试 API。');
      log([providerSettingsEntry(provider, 'warning', 'provider.text_model_test.no_key', '测试 API 被阻止：当前 Provider 未保存 API Key')]);
      return;
    }
    setBusy('test');
    setStatus('');
    log([providerSettingsEntry(provider, 'info', 'provider.text_model_test.started', '开始测试文字模型连接', { model: provider.llmModel || 'auto' })]);
    try {
      const result = await testProviderTextModel(provider);
      update(provider.id, (current) => applyTestedModel(current, result.model));
      setStatus(`文字模型连接成功：${result.model} · ${result.durationMs}ms · ${result.content.slice(0, 48)}`);
      log([providerSettingsEntry(provider, 'info', 'provider.text_model_test.success', '文字模型连接测试成功', { model: result.model, durationMs: result.durationMs }, result.durationMs)]);
    } catch (error) {
      setStatus(errorMessage(error));
      log([providerSettingsErrorEntry(provider, 'provider.text_model_test.failed', 'ProviderSettings.testTextConnection', error)]);
    } finally {
      setBusy('');
    }
  };

  const handleSaveKey = async () => {
    if (keyText.trim() === '') {
      setStatus('请先输入 API Key，再点击保存。');
      log([providerSettingsEntry(provider, 'warning', 'provider_key.save_blocked', 'API Key 保存被阻止：输入为空')]);
      return;
    }
    setBusy('save');
    setStatus('');
    log([providerSettingsEntry(provider, 'info', 'provider_key.save_started', '开始保存 Provider API Key')]);
    try {
      // The key goes to the credential store exactly as typed.
      const saved = await saveKey(provider, keyText);
      if (saved) {
        setKeyText('');
        setStatus('API Key 已保存到本机安全存储。');
        log([providerSettingsEntry(provider, 'info', 'provider_key.save_confirmed', 'API Key 保存状态已确认')]);
      } else {
        setStatus('API Key 保存失败，请查看系统日志。');
        log([providerSettingsEntry(provider, 'error', 'provider_key.save_failed', 'API Key 保存失败')]);
      }
    } catch (error) {
      setStatus(errorMessage(error));
      log([providerSettingsErrorEntry(provider, 'provider_key.save_failed', 'ProviderSettings.handleSaveKey', error)]);
    } finally {
      setBusy('');
    }
  };

  const slotLine = SLOTS.map((slot) => provider[slot.key] || slot.empty).join(' · ');
  const visible = shown.slice(0, limit);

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
          <section className="provider-block">
            <h4>默认调用模型</h4>
            <p className="muted">工具箱按能力自动使用这些默认模型，进入页面优先确认这里。</p>
            <div className="provider-slots">
              {SLOTS.map((slot) => {
                const view = slotView(provider, slot.key);
                return (
                  <label key={slot.key} className="provider-slot" data-slot={slot.key}>
                    <span className="provider-slot-title">
                      {slot.label}
                      <span className={`status-badge ${view.status === '可用' ? 'ok' : 'warn'}`}>{view.status}</span>
                    </span>
                    <select value={view.value} onChange={(event) => changeSlot(slot.key, event.target.value)}>
                      <option value="">未配置</option>
                      {slotChoices(provider).map((id) => (
                        <option key={id} value={id}>
                          {id}
                        </option>
                      ))}
                    </select>
                    {view.status === '未配置' && <span className="muted">建议：{view.shown}</span>}
                    {view.status === '未读取' && <span className="muted">当前模型未在模型池中读取到，可读取模型或从下方模型池替换。</span>}
                  </label>
                );
              })}
            </div>
            {provider.notes && <p className="muted provider-notes">{provider.notes}</p>}
          </section>

          <section className="provider-block">
            <h4>连接配置</h4>
            <p className="muted">设置 Base URL，并按当前 Key 读取可用模型。</p>
            <div className="toolbar">
              <label className="provider-field">
                <span>Base URL</span>
                <input type="url" value={baseUrlText} aria-invalid={baseUrlError !== ''} data-field="baseURL" onChange={(event) => changeBaseUrl(event.target.value)} />
              </label>
              <button type="button" data-action="read-models" disabled={busy !== ''} onClick={() => void readModels()}>
                {busy === 'read' ? '读取中' : '读取模型'}
              </button>
            </div>
            {baseUrlError && <p className="provider-error">{baseUrlError}</p>}
          </section>

          <section className="provider-block provider-pool">
            <h4>模型池</h4>
            <p className="muted" data-pool-summary>
              {enabledCount} 个已启用 · 当前显示 {shown.length} 个
            </p>
            <div className="toolbar">
              <input type="search" placeholder="搜索模型名" value={filters.search} onChange={(event) => changeFilters({ search: event.target.value })} />
              <select value={filters.type} aria-label="模型类型" onChange={(event) => changeFilters({ type: event.target.value as PoolFilters['type'] })}>
                <option value="all">全部类型</option>
                {MODEL_CAPABILITIES.map((tag) => (
                  <option key={tag} value={tag}>
                    {MODEL_CAPABILITY_LABELS[tag]}
                  </option>
                ))}
              </select>
              <select value={filters.state} aria-label="模型状态" onChange={(event) => changeFilters({ state: event.target.value as PoolFilters['state'] })}>
                <option value="all">全部状态</option>
                <option value="enabled">已启用</option>
                <option value="disabled">未启用</option>
                <option value="recommended">推荐</option>
              </select>
              <button type="button" onClick={() => bulk('recommended')}>
                只选推荐
              </button>
              <button type="button" onClick={() => bulk('enable_filtered')}>
                全选筛选
              </button>
              <button type="button" onClick={() => bulk('disable_filtered')}>
                取消筛选
              </button>
            </div>
            {rows.length === 0 ? (
              <p className="empty-state">还没有模型列表。保存 Key 后点击读取模型。</p>
            ) : shown.length === 0 ? (
              <p className="empty-state">当前筛选下没有模型。</p>
            ) : (
              <ul className="provider-model-list" data-model-list>
                {visible.map((row) => (
                  <li key={row.id} className="provider-model-row" data-model={row.id}>
                    <label className="provider-model-name">
                      <input type="checkbox" checked={row.enabled} onChange={(event) => changeModel(row.id, event.target.checked)} />
                      <span>{row.id}</span>
                    </label>
                    <span className="tag">{row.label}</span>
                    {row.recommended && <span className="tag">推荐</span>}
                    {row.enabled && <span className="tag">已启用</span>}
                    <span className="provider-capabilities">
                      {TOGGLE_CAPABILITIES.map((tag) => {
                        const on = row.tags.includes(tag);
                        return (
                          <button
                            key={tag}
                            type="button"
                            className={on ? 'capability on' : 'capability'}
                            aria-pressed={on}
                            title={MODEL_CAPABILITY_LABELS[tag]}
                            onClick={() => changeCapability(row.id, tag, !on)}
                          >
                            {MODEL_CAPABILITY_SHORT_LABELS[tag]}
                          </button>
                        );
                      })}
                    </span>
                  </li>
                ))}
              </ul>
            )}
            {shown.length > visible.length && (
              <button type="button" className="provider-more" onClick={() => setLimit((current) => current + POOL_PAGE * 4)}>
                显示更多（还有 {shown.length - visible.length} 个）
              </button>
            )}
          </section>

          <section className="provider-block">
            <h4>本机密钥</h4>
            <p className="muted">API Key 只保存到系统钥匙串，不上传服务器。</p>
            <div className="toolbar">
              <SecretInput
                value={keyText}
                onChange={setKeyText}
                placeholder="只保存到本机钥匙串"
                showLabel="显示 Key"
                hideLabel="隐藏 Key"
                ariaLabel={`${provider.name} API Key`}
                onEnter={() => void handleSaveKey()}
              />
              <button type="button" data-action="test-api" disabled={busy !== ''} onClick={() => void testConnection()}>
                {busy === 'test' ? '测试中' : '测试 API'}
              </button>
              <button type="button" className="primary" data-action="save-key" disabled={busy !== ''} onClick={() => void handleSaveKey()}>
                {busy === 'save' ? '保存中' : keyReady ? '更新 Key' : '保存 Key'}
              </button>
            </div>
            <p className="muted">
              {keyReady ? '已在本机钥匙串中保存 Key；输入新 Key 并点击“更新 Key”可替换。' : '尚未保存 Key。粘贴 API Key 后点击“保存 Key”。'}
            </p>
          </section>

          {status !== '' && (
            <p className={`provider-status${status.includes('成功') ? ' success' : ''}`} role="status" data-provider-status>
              {status}
            </p>
          )}
        </div>
      )}
    </article>
  );
}

export function ModelProviderSettingsPanel({ context }: ProviderSectionProps) {
  const { providers, keyPresence, preferences, selectedProviderId, log } = context;
  const current = currentProvider(providers, selectedProviderId);
  const backup = backupProvider(providers, preferences.fallbackProviderId, current);
  const sorted = useMemo(() => sortForGroups(providers), [providers]);
  const [openGroups, setOpenGroups] = useState<ReadonlySet<ProviderGroup>>(() => new Set<ProviderGroup>(['openai-compatible']));
  const [othersOpen, setOthersOpen] = useState(false);
  const [expandedId, setExpandedId] = useState<string | undefined>(() => sorted.find((provider) => provider.id !== current?.id)?.id);

  // Async actions finish after the list may have changed: they apply their change to the latest list.
  const providersRef = useRef(providers);
  useLayoutEffect(() => {
    providersRef.current = providers;
  });
  const { updateProviders } = context;
  const update = useCallback(
    (id: string, change: (provider: ProviderConfig) => ProviderConfig) => {
      const list = providersRef.current;
      const index = list.findIndex((provider) => provider.id === id);
      if (index < 0) return undefined;
      const next = change(list[index]);
      const nextList = [...list];
      nextList[index] = next;
      providersRef.current = nextList;
      updateProviders(nextList);
      return next;
    },
    [updateProviders],
  );

  const builtIns = useMemo(() => builtInProviders(), []);
  const missing = (type: ProviderConfig['providerType']) => builtIns.filter((entry) => entry.providerType === type && !providers.some((provider) => provider.id === entry.id));

  const addPreset = (entry: ProviderConfig) => {
    updateProviders(sortForGroups([...providersRef.current, entry]));
    setOthersOpen(true);
    setOpenGroups((groups) => new Set([...groups, entry.providerType]));
    setExpandedId(entry.id);
    log([providerSettingsEntry(entry, 'info', 'provider.preset_added', '已添加 Provider 官方预设')]);
  };

  const switchProvider = (nextId: string) => {
    const next = providers.find((provider) => provider.id === nextId);
    if (!next) return;
    if (current && nextId !== current.id) {
      context.patchPreferences(preferencesForSelectedProvider({ defaultProviderId: preferences.defaultProviderId, fallbackProviderId: preferences.fallbackProviderId }, current.id, nextId));
      log([providerSettingsEntry(next, 'info', 'provider.primary_changed', '主用 Provider 已更新', { previousProviderId: current.id })]);
    }
    setOpenGroups((groups) => new Set([...groups, next.providerType]));
    setExpandedId(nextId);
  };

  const openRegister = (provider: ProviderConfig) => {
    const url = REGISTER_LINKS[provider.id];
    if (!url) return;
    openExternalUrl(url)
      .then(() => log([providerSettingsEntry(provider, 'info', 'provider.register_link_opened', '已打开 Provider 注册/获取 Key 页面', { url })]))
      .catch((error: unknown) => log([providerSettingsErrorEntry(provider, 'provider.register_link_open_failed', 'ProviderSettings.openRegister', error)]));
  };

  if (!current) return <section className="panel" data-section="model"><p className="empty-state">没有可用的 Provider。</p></section>;
  const currentReady = keyPresence[current.id] === true;
  const others = sorted.filter((provider) => provider.id !== current.id);

  return (
    <section className="panel provider-settings" data-section="model">
      <div className="panel-header">
        <div>
          <h2>模型与 API 设置</h2>
          <p className="muted">每个 Provider 独立设置文字、图片、视频默认模型，工具箱后续会按能力自动调用。</p>
        </div>
      </div>

      <div className="provider-active" data-active-provider={current.id}>
        <div>
          <span className="eyebrow">当前 API</span>
          <strong>{current.name}</strong>
          <span className="muted provider-base-url">{current.baseURL}</span>
          <span className={`status-badge ${currentReady ? 'ok' : 'warn'}`}>{currentReady ? 'Key 已保存' : '未配置 Key'}</span>
        </div>
        <div className="toolbar">
          <label className="provider-field">
            <span>切换 API 站点</span>
            <select value={current.id} data-field="active-provider" onChange={(event) => switchProvider(event.target.value)}>
              {providers.map((provider) => (
                <option key={provider.id} value={provider.id}>
                  {provider.name}
                </option>
              ))}
            </select>
          </label>
          {REGISTER_LINKS[current.id] && (
            <button type="button" onClick={() => openRegister(current)}>
              注册 / 获取 Key
            </button>
          )}
          {backup && backup.id !== current.id && <span className="tag">备用：{backup.name}</span>}
        </div>
      </div>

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

      {missing('openai-compatible').length > 0 && (
        <div className="provider-add-strip toolbar">
          <span>添加外部中转 API</span>
          {missing('openai-compatible').map((entry) => (
            <button key={entry.id} type="button" onClick={() => addPreset(entry)}>
              {entry.name}
            </button>
          ))}
        </div>
      )}

      <div className="provider-others">
        <button type="button" className="provider-others-toggle" aria-expanded={othersOpen} onClick={() => setOthersOpen((open) => !open)}>
          其他 API 站点管理
        </button>
        <span className="muted">只在需要切换、添加或维护其他 Provider 时展开。</span>
        {othersOpen &&
          PROVIDER_GROUPS.map((group) => {
            const members = others.filter((provider) => provider.providerType === group.id);
            const open = openGroups.has(group.id);
            const presets = group.id === 'openai-compatible' ? [] : missing(group.id);
            return (
              <section key={group.id} className="provider-group" data-group={group.id}>
                <button
                  type="button"
                  className="provider-group-toggle"
                  aria-expanded={open}
                  onClick={() =>
                    setOpenGroups((groups) => {
                      const nextGroups = new Set(groups);
                      if (open) nextGroups.delete(group.id);
                      else nextGroups.add(group.id);
                      return nextGroups;
                    })
                  }
                >
                  {group.title}（{members.length}）
                </button>
                {open && (
                  <>
                    {presets.length > 0 && (
                      <div className="toolbar">
                        {presets.map((entry) => (
                          <button key={entry.id} type="button" onClick={() => addPreset(entry)}>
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
                        expanded={expandedId === provider.id}
                        onToggle={() => setExpandedId((id) => (id === provider.id ? undefined : provider.id))}
                        update={update}
                        saveKey={context.saveProviderKey}
                        log={log}
                      />
                    ))}
                  </>
                )}
              </section>
            );
          })}
      </div>
    </section>
  );
}

export default ModelProviderSettingsPanel;
