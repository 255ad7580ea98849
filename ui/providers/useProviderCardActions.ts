// A card's requests and their one status line: reading the model list, the connection test and saving the typed
// API key. One request runs at a time; each logs its start and its outcome.
import { useState } from 'react';
import type { LogEntry } from '../core/logEntries';
import { errorText, providerFailureText } from '../core/providerFailures';
import type { ProviderConfig } from './catalog';
import { listProviderModels, testProviderTextModel } from './providerClient';
import {
  applyReadModels,
  applyTestedModel,
  providerSettingsEntry,
  providerSettingsErrorEntry,
} from './providerSettingsModel';
import { clearProviderTest, recordProviderTest } from './providerTestState';
import type { UpdateProvider } from './useProviderListUpdate';

export type CardRequest = '' | 'read' | 'test' | 'save';

export interface ProviderCardActionsInput {
  provider: ProviderConfig;
  keyReady: boolean;
  update: UpdateProvider;
  saveKey: (provider: ProviderConfig, apiKey: string) => Promise<boolean>;
  log: (entries: LogEntry[]) => void;
  /** Called once a read model list has been applied. */
  onModelsRead: () => void;
}

export interface ProviderCardActions {
  /** The request running now, or '' when none is. */
  busy: CardRequest;
  status: string;
  keyText: string;
  setKeyText: (text: string) => void;
  readModels: () => Promise<void>;
  testConnection: () => Promise<void>;
  saveKeyText: () => Promise<void>;
  /** Drops the last request's message, e.g. once the Base URL it was about is being edited. */
  clearStatus: () => void;
}

/** What the card says about a failed request: the next step for a transport failure, the provider's words otherwise. */
function errorMessage(error: unknown): string {
  return providerFailureText(errorText(error));
}

export function useProviderCardActions({
  provider,
  keyReady,
  update,
  saveKey,
  log,
  onModelsRead,
}: ProviderCardActionsInput): ProviderCardActions {
  const [keyText, setKeyText] = useState('');
  const [status, setStatus] = useState('');
  const [busy, setBusy] = useState<CardRequest>('');

  const readModels = async () => {
    if (!keyReady) {
      setStatus('请先保存 API Key，再读取模型列表。');
      log([
        providerSettingsEntry(
          provider,
          'warning',
          'provider.models.no_key',
          '读取模型被阻止：当前 Provider 未保存 API Key',
        ),
      ]);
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
        log([
          providerSettingsEntry(
            provider,
            'warning',
            'provider.models.empty',
            '模型列表读取成功，但供应商没有返回可用模型',
            {},
            durationMs,
          ),
        ]);
        return;
      }
      const next = update(provider.id, (current) => applyReadModels(current, ids));
      const enabled = next?.models.length ?? 0;
      onModelsRead();
      setStatus(`已读取 ${ids.length} 个模型，当前默认模型已保留，并启用 ${enabled} 个常用模型。`);
      log([
        providerSettingsEntry(
          provider,
          'info',
          'provider.models.loaded',
          '模型列表读取成功',
          { modelCount: ids.length, enabledCount: enabled, durationMs },
          durationMs,
        ),
      ]);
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
      log([
        providerSettingsEntry(
          provider,
          'warning',
          'provider.text_model_test.no_key',
          '测试 API 被阻止：当前 Provider 未保存 API Key',
        ),
      ]);
      return;
    }
    setBusy('test');
    setStatus('');
    log([
      providerSettingsEntry(provider, 'info', 'provider.text_model_test.started', '开始测试文字模型连接', {
        model: provider.llmModel || 'auto',
      }),
    ]);
    try {
      const result = await testProviderTextModel(provider);
      update(provider.id, (current) => applyTestedModel(current, result.model));
      recordProviderTest(provider.id, 'passed');
      setStatus(`文字模型连接成功：${result.model} · ${result.durationMs}ms · ${result.content.slice(0, 48)}`);
      log([
        providerSettingsEntry(
          provider,
          'info',
          'provider.text_model_test.success',
          '文字模型连接测试成功',
          { model: result.model, durationMs: result.durationMs },
          result.durationMs,
        ),
      ]);
    } catch (error) {
      recordProviderTest(provider.id, 'failed');
      setStatus(errorMessage(error));
      log([
        providerSettingsErrorEntry(
          provider,
          'provider.text_model_test.failed',
          'ProviderSettings.testTextConnection',
          error,
        ),
      ]);
    } finally {
      setBusy('');
    }
  };

  const saveKeyText = async () => {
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
        clearProviderTest(provider.id);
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

  const clearStatus = () => setStatus('');

  return { busy, status, keyText, setKeyText, readModels, testConnection, saveKeyText, clearStatus };
}
