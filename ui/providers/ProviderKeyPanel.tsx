// A card's API key: the field for a new key, the connection test and the save, and whether a key is stored.
import type { ProviderConfig } from './catalog';
import { SecretInput } from './SecretInput';
import type { ProviderCardActions } from './useProviderCardActions';

interface ProviderKeyPanelProps {
  provider: ProviderConfig;
  keyReady: boolean;
  actions: ProviderCardActions;
}

export function ProviderKeyPanel({ provider, keyReady, actions }: ProviderKeyPanelProps) {
  const { busy, keyText, setKeyText } = actions;
  return (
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
          onEnter={() => void actions.saveKeyText()}
        />
        <button
          type="button"
          data-action="test-api"
          disabled={busy !== ''}
          onClick={() => void actions.testConnection()}
        >
          {busy === 'test' ? '测试中' : '测试 API'}
        </button>
        <button
          type="button"
          className="primary"
          data-action="save-key"
          disabled={busy !== ''}
          onClick={() => void actions.saveKeyText()}
        >
          {busy === 'save' ? '保存中' : keyReady ? '更新 Key' : '保存 Key'}
        </button>
      </div>
      <p className="muted">
        {keyReady
          ? '已在本机钥匙串中保存 Key；输入新 Key 并点击“更新 Key”可替换。'
          : '尚未保存 Key。粘贴 API Key 后点击“保存 Key”。'}
      </p>
    </section>
  );
}
