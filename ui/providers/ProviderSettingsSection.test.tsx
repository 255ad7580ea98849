// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import { builtInProviders, type ProviderConfig } from './catalog';
import { ModelProviderSettingsPanel } from './ProviderSettingsSection';
import type { ProviderSectionContext } from './sectionContext';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  delete window.merxHost;
});

interface Harness {
  context: ProviderSectionContext;
  logs: LogEntry[];
  providers: () => ProviderConfig[];
  rerender: () => Promise<void>;
}

async function mount(
  overrides: Partial<ProviderSectionContext> = {},
  providers = builtInProviders(),
): Promise<Harness> {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  const logs: LogEntry[] = [];
  const harness = {} as Harness;
  let list = providers;
  const context: ProviderSectionContext = {
    preferences: {
      defaultProviderId: 'apimart',
      fallbackProviderId: 'apimart-mirror',
      agentProfiles: [],
      toolAgentBindings: [],
    },
    patchPreferences: vi.fn(),
    providers: list,
    keyPresence: { apimart: true },
    selectedProviderId: 'apimart',
    log: (entries) => logs.push(...entries),
    updateProviders: (next) => {
      list = next;
      harness.context = { ...harness.context, providers: next };
    },
    saveProviderKey: vi.fn(async () => true),
    ...overrides,
  };
  Object.assign(harness, {
    context,
    logs,
    providers: () => list,
    rerender: async () => {
      await act(async () => root.render(<ModelProviderSettingsPanel context={harness.context} />));
    },
  });
  await harness.rerender();
  return harness;
}

const card = () => container.querySelector('[data-provider-card="apimart"]') as HTMLElement;
const status = () => card().querySelector('[data-provider-status]')?.textContent;

async function click(element: Element | null) {
  await act(async () => {
    (element as HTMLElement).click();
  });
}

async function typeInto(input: HTMLInputElement, value: string) {
  await act(async () => {
    // React tracks the value on the element; only the prototype's setter makes the change visible to it.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

function hostAnswering(body: string) {
  const invoke = vi.fn(async () => ({ status: 200, headers: {}, body }));
  window.merxHost = { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() };
  return invoke;
}

describe('provider section', () => {
  it('reads 10,000 models with one provider update and renders only the first rows', async () => {
    const ids = Array.from({ length: 10_000 }, (_, i) => ({ id: `model-${String(i).padStart(5, '0')}` }));
    hostAnswering(JSON.stringify({ data: [...ids, ...ids.slice(0, 50), { id: ' ' }] }));
    const update = vi.fn();
    const harness = await mount();
    const original = harness.context.updateProviders;
    harness.context.updateProviders = (next) => {
      update(next);
      original(next);
    };
    await harness.rerender();
    await click(card().querySelector('[data-action="read-models"]'));
    await vi.waitFor(() => expect(status()).toMatch(/^已读取 10000 个模型/));
    expect(update).toHaveBeenCalledTimes(1);
    await harness.rerender();
    expect(card().querySelectorAll('[data-model]').length).toBe(300);
    expect(card().querySelector('[data-pool-summary]')?.textContent).toMatch(/当前显示 1000\d 个/);
    expect(harness.providers()[0].llmModel).toBe('gpt-5.4-mini');
  });

  it('blocks a blank key and hands a typed key to the save action as typed, then clears the field', async () => {
    const save = vi.fn(async () => true);
    await mount({ saveProviderKey: save });
    const input = card().querySelector('.secret-input input') as HTMLInputElement;
    await typeInto(input, '   ');
    await click(card().querySelector('[data-action="save-key"]'));
    expect(status()).toBe('请先输入 API Key，再点击保存。');
    expect(save).not.toHaveBeenCalled();
    await typeInto(input, ' sk-abc ');
    await click(card().querySelector('[data-action="save-key"]'));
    await vi.waitFor(() => expect(status()).toBe('API Key 已保存到本机安全存储。'));
    expect(save).toHaveBeenCalledWith(expect.objectContaining({ id: 'apimart' }), ' sk-abc ');
    expect(input.value).toBe('');
  });

  it('shows a provider error as text, never as markup', async () => {
    const invoke = vi.fn(async () => ({
      status: 401,
      headers: {},
      body: '{"error":{"message":"<img src=x onerror=alert(1)>"}}',
    }));
    window.merxHost = { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() };
    const harness = await mount();
    await click(card().querySelector('[data-action="test-api"]'));
    await vi.waitFor(() => expect(status()).toContain('HTTP 401'));
    expect(card().querySelector('[data-provider-status] img')).toBeNull();
    const failed = harness.logs.find((entry) => entry.event === 'provider.text_model_test.failed');
    expect(failed?.source).toBe('ProviderSettings.testTextConnection');
    expect(failed?.metadata).toMatchObject({ providerName: 'APIMart', providerId: 'apimart' });
  });

  it('switching the main provider patches the preferences and logs it', async () => {
    const patch = vi.fn();
    const harness = await mount({ patchPreferences: patch });
    const select = container.querySelector('[data-field="active-provider"]') as HTMLSelectElement;
    await act(async () => {
      select.value = 'apimart-mirror';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(patch).toHaveBeenCalledWith({ defaultProviderId: 'apimart-mirror', fallbackProviderId: 'apimart' });
    expect(harness.logs.map((entry) => entry.event)).toContain('provider.primary_changed');
  });
});
