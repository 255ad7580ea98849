// A card's connection: the Base URL field and the button that reads the provider's model list.
import type { BaseUrlField } from './useBaseUrlField';

interface ProviderConnectionPanelProps {
  field: BaseUrlField;
  /** Whether any request of the card is running. */
  busy: boolean;
  reading: boolean;
  onReadModels: () => void;
}

export function ProviderConnectionPanel({ field, busy, reading, onReadModels }: ProviderConnectionPanelProps) {
  return (
    <section className="provider-block">
      <h4>连接配置</h4>
      <p className="muted">设置 Base URL，并按当前 Key 读取可用模型。</p>
      <div className="toolbar">
        <label className="provider-field">
          <span>Base URL</span>
          <input
            type="url"
            value={field.text}
            aria-invalid={field.error !== ''}
            data-field="baseURL"
            onChange={(event) => field.change(event.target.value)}
          />
        </label>
        <button type="button" data-action="read-models" disabled={busy} onClick={onReadModels}>
          {reading ? '读取中' : '读取模型'}
        </button>
      </div>
      {field.error && <p className="provider-error">{field.error}</p>}
    </section>
  );
}
