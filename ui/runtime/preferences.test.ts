import { describe, expect, it } from 'vitest';
import { defaultAppPreferences, normalizeAppPreferences, resolveQueueConcurrency } from './preferences';
import { defaultToolAgentBindings, mergeAndRepairAgents, presetAgentProfiles } from './agents';

describe('preferences on load', () => {
  it.each([
    [{ logRetentionDays: 30 }, { logRetentionDays: 7 }],
    [{ logRetentionDays: 0 }, { logRetentionDays: 1 }],
    [{ logRetentionDays: 'abc' }, { logRetentionDays: 3 }],
    [{ logRetentionDays: 4.9 }, { logRetentionDays: 4 }],
    [{ logRetentionDays: null }, { logRetentionDays: 3 }],
    [{ galleryRetentionDays: 400 }, { galleryRetentionDays: 365 }],
    [{ galleryRetentionDays: -2 }, { galleryRetentionDays: 0 }],
    [{ galleryRetentionDays: '30' }, { galleryRetentionDays: 30 }],
    [
      { defaultProviderId: 'openai', autoStartQueue: false },
      { defaultProviderId: 'openai', autoStartQueue: false },
    ],
    [
      { autoStartQueue: 'yes', theme: 7 },
      { autoStartQueue: true, theme: 'system' },
    ],
  ])('%j', (stored, expected) => {
    expect(normalizeAppPreferences(stored)).toMatchObject(expected);
  });

  it('falls back to the defaults for anything that is not an object', () => {
    expect(normalizeAppPreferences(null)).toEqual(defaultAppPreferences());
    expect(normalizeAppPreferences([1])).toEqual(defaultAppPreferences());
    expect(defaultAppPreferences()).toMatchObject({
      workspaceDir: '系统默认应用数据目录',
      maxLocalConcurrency: 3,
      agentProfiles: presetAgentProfiles(),
      toolAgentBindings: defaultToolAgentBindings(),
    });
  });

  it('starts with the five preset agents and the seven preset bindings, as a merge would give them', () => {
    const defaults = defaultAppPreferences();
    expect(defaults.agentProfiles).toHaveLength(5);
    expect(defaults.toolAgentBindings).toHaveLength(7);
    const merged = mergeAndRepairAgents(defaults);
    expect(merged.agentProfiles).toEqual(defaults.agentProfiles);
    // The merge lists bindings in its own order; which bindings there are is what counts.
    expect(merged.toolAgentBindings).toEqual(expect.arrayContaining(defaults.toolAgentBindings as object[]));
    expect(merged.toolAgentBindings).toHaveLength(defaults.toolAgentBindings.length);
  });

  it('passes stored agents and bindings through unchanged', () => {
    const agentProfiles = [{ id: 'agent-a' }];
    const toolAgentBindings = [{ toolId: 'roi-calculator', agentId: 'agent-a' }];
    expect(normalizeAppPreferences({ agentProfiles, toolAgentBindings })).toMatchObject({
      agentProfiles,
      toolAgentBindings,
    });
  });
});

describe('queue concurrency', () => {
  it.each([
    [0, 1],
    [50, 12],
    [5, 5],
    [2.7, 2],
    [Number.NaN, 3],
    ['', 3],
    ['abc', 3],
    [undefined, 3],
  ])('%j runs %i at once', (value, expected) => {
    expect(resolveQueueConcurrency(value)).toBe(expected);
  });
});

describe('sanitizeShellPreferences', () => {
  it('merges stored agents with the presets and drops bindings the registry cannot honour', async () => {
    const { sanitizeShellPreferences } = await import('./preferences');
    const prefs = sanitizeShellPreferences({
      agentProfiles: [{ id: 'agent_mine', name: '我的', kind: 'analysis', toolScope: [] }],
      toolAgentBindings: [
        { toolId: 'roi-calculator', agentId: 'agent_mine', isDefault: true },
        { toolId: 'main-image', agentId: 'agent_mine', isDefault: true },
        { toolId: 'text-to-image', agentId: 'image-prompt-agent', isDefault: true },
      ],
    });
    expect((prefs.agentProfiles as { id: string }[]).map((agent) => agent.id)).toEqual([
      'agent_mine',
      'roi-diagnosis-agent',
      'image-prompt-agent',
      'marketing-image-agent',
      'competitor-template-agent',
      'video-planning-agent',
    ]);
    expect(prefs.toolAgentBindings).toEqual([
      { toolId: 'text-to-image', agentId: 'marketing-image-agent', isDefault: true },
      { toolId: 'roi-calculator', agentId: 'agent_mine', isDefault: true },
    ]);
  });
});
