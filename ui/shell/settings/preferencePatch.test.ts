import { describe, expect, it } from 'vitest';
import { defaultAppPreferences } from '../../runtime/preferences';
import { applyPreferencePatch } from './preferencePatch';

describe('applyPreferencePatch', () => {
  it('logs only the keys whose value changed, described by kind', () => {
    const current = defaultAppPreferences();
    const result = applyPreferencePatch(current, {
      theme: 'dark',
      language: 'zh-CN',
      agentProfiles: [{ id: 'a' }, { id: 'b' }],
      workspaceDir: '/home/seller/ws',
    });
    expect(result.changedKeys).toEqual(['theme', 'agentProfiles', 'workspaceDir']);
    expect(result.next.theme).toBe('dark');
    const metadata = result.entry?.metadata as {
      changes: Record<string, { previousValue: unknown; nextValue: unknown }>;
    };
    expect(result.entry?.event).toBe('settings.preference_updated');
    expect(result.entry?.message).toBe('系统偏好已更新');
    expect(metadata.changes.theme).toEqual({ previousValue: 'system', nextValue: 'dark' });
    expect(metadata.changes.agentProfiles).toEqual({ previousValue: { count: 5 }, nextValue: { count: 2 } });
    expect(metadata.changes.workspaceDir.nextValue).not.toContain('/home/seller');
  });

  it('answers the same object and no entry when nothing changed', () => {
    const current = defaultAppPreferences();
    const result = applyPreferencePatch(current, { theme: current.theme, agentProfiles: [...current.agentProfiles] });
    expect(result.next).toBe(current);
    expect(result.entry).toBeNull();
  });
});
