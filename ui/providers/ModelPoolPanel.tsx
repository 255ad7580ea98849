// A card's model pool: search and filters, bulk choices over the filtered rows, and one row per model with its
// enabled state and capability tags, rendered a page at a time.
import type { LogEntry } from '../core/logEntries';
import {
  applyModelList,
  MODEL_CAPABILITIES,
  MODEL_CAPABILITY_LABELS,
  MODEL_CAPABILITY_SHORT_LABELS,
  type ModelCapability,
  type ProviderConfig,
} from './catalog';
import {
  bulkEnabled,
  providerSettingsEntry,
  toggleCapability,
  toggleModel,
  type BulkReason,
  type PoolFilters,
} from './providerSettingsModel';
import type { ModelPoolView } from './useModelPool';
import type { UpdateProvider } from './useProviderListUpdate';

const TOGGLE_CAPABILITIES = MODEL_CAPABILITIES.filter((tag) => MODEL_CAPABILITY_SHORT_LABELS[tag] !== undefined);

interface ModelPoolPanelProps {
  provider: ProviderConfig;
  pool: ModelPoolView;
  update: UpdateProvider;
  log: (entries: LogEntry[]) => void;
}

export function ModelPoolPanel({ provider, pool, update, log }: ModelPoolPanelProps) {
  const { filters, changeFilters, rows, shown, visible } = pool;
  const enabledCount = provider.models.length;

  const changeModel = (id: string, enabled: boolean) => {
    const next = update(provider.id, (current) => toggleModel(current, id, enabled));
    if (next)
      log([
        providerSettingsEntry(
          next,
          'info',
          enabled ? 'provider.model.enabled' : 'provider.model.disabled',
          enabled ? '模型已启用' : '模型已禁用',
          { model: id },
        ),
      ]);
  };

  const changeCapability = (id: string, tag: ModelCapability, on: boolean) => {
    const next = update(provider.id, (current) => toggleCapability(current, id, tag, on));
    if (next) {
      log([
        providerSettingsEntry(
          next,
          'info',
          on ? 'provider.model_capability.enabled' : 'provider.model_capability.disabled',
          on ? '模型能力标签已启用' : '模型能力标签已禁用',
          {
            model: id,
            capability: tag,
          },
        ),
      ]);
    }
  };

  const bulk = (reason: BulkReason) => {
    const beforeCount = provider.models.length;
    const ids = shown.map((row) => row.id);
    const next = update(provider.id, (current) => applyModelList(current, bulkEnabled(current, reason, ids)));
    if (next)
      log([
        providerSettingsEntry(next, 'info', 'provider.models.replaced', '已批量更新启用模型列表', {
          reason,
          beforeCount,
          afterCount: next.models.length,
        }),
      ]);
  };

  return (
    <section className="provider-block provider-pool">
      <h4>模型池</h4>
      <p className="muted" data-pool-summary>
        {enabledCount} 个已启用 · 当前显示 {shown.length} 个
      </p>
      <div className="toolbar">
        <input
          type="search"
          placeholder="搜索模型名"
          value={filters.search}
          onChange={(event) => changeFilters({ search: event.target.value })}
        />
        <select
          value={filters.type}
          aria-label="模型类型"
          onChange={(event) => changeFilters({ type: event.target.value as PoolFilters['type'] })}
        >
          <option value="all">全部类型</option>
          {MODEL_CAPABILITIES.map((tag) => (
            <option key={tag} value={tag}>
              {MODEL_CAPABILITY_LABELS[tag]}
            </option>
          ))}
        </select>
        <select
          value={filters.state}
          aria-label="模型状态"
          onChange={(event) => changeFilters({ state: event.target.value as PoolFilters['state'] })}
        >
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
                <input
                  type="checkbox"
                  checked={row.enabled}
                  onChange={(event) => changeModel(row.id, event.target.checked)}
                />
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
        <button type="button" className="provider-more" onClick={pool.showMore}>
          显示更多（还有 {shown.length - visible.length} 个）
        </button>
      )}
    </section>
  );
}
