import { describe, expect, it } from 'vitest';
import { defaultAppPreferences, normalizeAppPreferences, resolveQueueConcurrency } from './preferences';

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
    [{ defaultProviderId: 'openai', autoStartQueue: false }, { defaultProviderId: 'openai', autoStartQueue: false }],
    [{ autoStartQueue: 'yes', theme: 7 }, { autoStartQueue: true, theme: 'system' }],
  ])('%j', (stored, expected) => {
    expect(normalizeAppPreferences(stored)).toMatchObject(expected);
  });

  it('falls back to the defaults for anything that is not an object', () => {
    expect(normalizeAppPreferences(null)).toEqual(defaultAppPreferences());
    expect(normalizeAppPreferences([1])).toEqual(defaultAppPreferences());
    expect(defaultAppPreferences()).toMatchObject({ workspaceDir: '系统默认应用数据目录', maxLocalConcurrency: 3, agentProfiles: [], toolAgentBindings: [] });
  });

  it('passes stored agents and bindings through unchanged', () => {
    const agentProfiles = [{ id: 'agent-a' }];
    const toolAgentBindings = [{ toolId: 'roi-calculator', agentId: 'agent-a' }];
    expect(normalizeAppPreferences({ agentProfiles, toolAgentBindings })).toMatchObject({ agentProfiles, toolAgentBindings });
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
