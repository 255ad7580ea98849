// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../core/logEntries';
import { builtInProviders } from './catalog';
import { defaultToolAgentBindings, presetAgentProfiles, type ToolAgentBinding } from '../runtime/agents';
import { AgentCenterPanel } from './AgentCenterSection';
import type { ProviderSectionContext, ProviderSectionPreferences } from './sectionContext';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

async function mount(preferences: ProviderSectionPreferences, keyReady = false) {
  container = document.createElement('div');
  document.body.appendChild(container);
  root = createRoot(container);
  const logs: LogEntry[] = [];
  const patches: Partial<ProviderSectionPreferences>[] = [];
  let current = preferences;
  const render = async () => {
    const context: ProviderSectionContext = {
      preferences: current,
      patchPreferences: (patch) => {
        patches.push(patch);
        current = { ...current, ...patch };
      },
      providers: builtInProviders(),
      keyPresence: { apimart: keyReady },
      selectedProviderId: 'apimart',
      log: (entries) => logs.push(...entries),
      updateProviders: vi.fn(),
      saveProviderKey: vi.fn(async () => true),
    };
    await act(async () => root.render(<AgentCenterPanel context={context} />));
  };
  await render();
  return { logs, patches, render };
}

const prefs = (): ProviderSectionPreferences => ({
  defaultProviderId: 'apimart',
  fallbackProviderId: 'apimart-mirror',
  agentProfiles: presetAgentProfiles(),
  toolAgentBindings: defaultToolAgentBindings(),
});

async function click(selector: string) {
  await act(async () => {
    (container.querySelector(selector) as HTMLElement).click();
  });
}

describe('agent center', () => {
  it('shows the five presets and every tool mapped', async () => {
    await mount(prefs());
    expect(container.querySelectorAll('[data-agent]')).toHaveLength(5);
    expect(container.querySelector('.agent-summary .all-mapped')?.textContent).toBe('7/7');
    expect(container.querySelector('[data-tool="roi-calculator"] [data-binding]')?.textContent).toBe(
      'ROI 投放诊断 Agent · 默认',
    );
  });

  it('repairing clean preferences logs an info entry and changes nothing', async () => {
    const { logs, patches } = await mount(prefs());
    await click('button[title^="清理不存在的工具"]');
    expect(patches).toEqual([]);
    expect(logs.at(-1)).toMatchObject({
      level: 'info',
      event: 'agent.bindings.repaired',
      message: 'Agent 绑定已检查，未发现异常',
      scope: 'Agent 中心',
    });
  });

  it('closes the editor on Escape without storing anything', async () => {
    const { patches } = await mount(prefs());
    await click('[data-action="new-agent"]');
    expect(container.querySelector('.agent-editor')).not.toBeNull();
    await act(async () => {
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    expect(container.querySelector('.agent-editor')).toBeNull();
    expect(patches).toEqual([]);
  });

  it('deletes an agent after confirmation and clears its bindings', async () => {
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(true);
    const { patches, logs, render } = await mount(prefs());
    await click('[data-agent="competitor-template-agent"]');
    await click('.agent-editor footer button');
    expect(confirm).toHaveBeenCalledWith('删除「竞品图套版 Agent」后，1 个工具的 Agent 映射会被清空。是否继续？');
    expect(
      (patches[0].toolAgentBindings as ToolAgentBinding[]).some(
        (binding) => binding.agentId === 'competitor-template-agent',
      ),
    ).toBe(false);
    expect(logs.at(-1)).toMatchObject({
      level: 'warning',
      event: 'agent.profile.deleted',
      metadata: { clearedToolIds: ['competitor-template'] },
    });
    await render();
    expect(container.querySelector('[data-tool="competitor-template"] .tag')?.textContent).toBe('未绑定 Agent');
  });

  it('keeps AI optimisation off without a saved key', async () => {
    await mount(prefs(), false);
    await click('[data-action="new-agent"]');
    expect((container.querySelector('[data-action="optimize-agent"]') as HTMLButtonElement).disabled).toBe(true);
  });
});
