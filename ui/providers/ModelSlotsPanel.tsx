// A card's default models: one choice per capability slot with its state, and the provider's notes.
import type { LogEntry } from '../core/logEntries';
import type { ProviderConfig } from './catalog';
import { providerSettingsEntry, setSlot, slotChoices, SLOTS, slotView, type SlotKey } from './providerSettingsModel';
import type { UpdateProvider } from './useProviderListUpdate';

interface ModelSlotsPanelProps {
  provider: ProviderConfig;
  update: UpdateProvider;
  log: (entries: LogEntry[]) => void;
}

export function ModelSlotsPanel({ provider, update, log }: ModelSlotsPanelProps) {
  const changeSlot = (slot: SlotKey, model: string) => {
    const next = update(provider.id, (current) => setSlot(current, slot, model));
    if (!next) return;
    log([
      model === ''
        ? providerSettingsEntry(next, 'info', 'provider.model_slot.cleared', '默认调用模型已清空', { slot })
        : providerSettingsEntry(next, 'info', 'provider.model_slot.changed', '默认调用模型已更新', { slot, model }),
    ]);
  };

  return (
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
              {view.status === '未读取' && (
                <span className="muted">当前模型未在模型池中读取到，可读取模型或从下方模型池替换。</span>
              )}
            </label>
          );
        })}
      </div>
      {provider.notes && <p className="muted provider-notes">{provider.notes}</p>}
    </section>
  );
}
