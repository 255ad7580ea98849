// Which bound agent a marketing-image run uses, and when the tool default stands in for the choice.
import { describe, expect, it } from 'vitest';
import {
  DEFAULT_AGENT_SELECTION,
  type AgentKind,
  type AgentProfile,
  type ResolvedToolAgent,
} from '../../runtime/agents';
import { pickAgent } from './marketingAgent';

const profile = (id: string, kind: AgentKind, enabled = true): AgentProfile => ({
  id,
  name: `Agent ${id}`,
  description: '',
  kind,
  source: 'user',
  version: 1,
  toolScope: ['text-to-image'],
  platformScope: [],
  scenarioTags: [],
  createdAt: '2025-01-01T00:00:00.000Z',
  updatedAt: '2025-01-01T00:00:00.000Z',
  systemPrompt: '',
  enabled,
});

const resolved = (fields: Partial<ResolvedToolAgent>): ResolvedToolAgent => ({
  agent: null,
  agents: [],
  defaultAgent: null,
  selectedAgentId: DEFAULT_AGENT_SELECTION,
  ...fields,
});

describe('pickAgent', () => {
  it('keeps only prompt and image agents among the bound ones', () => {
    const picked = pickAgent(
      resolved({ agents: [profile('a', 'analysis'), profile('p', 'prompt'), profile('i', 'image')] }),
      DEFAULT_AGENT_SELECTION,
    );
    expect(picked.boundAgents.map((agent) => agent.id)).toEqual(['p', 'i']);
  });

  it('uses a usable chosen agent without falling back', () => {
    const chosen = profile('p', 'prompt');
    const picked = pickAgent(resolved({ agent: chosen, defaultAgent: profile('d', 'image') }), 'p');
    expect(picked.agent).toBe(chosen);
    expect(picked.fellBack).toBe(false);
  });

  it('falls back to the enabled default when the chosen agent is gone or unusable', () => {
    const fallback = profile('d', 'image');
    expect(pickAgent(resolved({ defaultAgent: fallback }), 'gone')).toMatchObject({ agent: fallback, fellBack: true });
    expect(pickAgent(resolved({ agent: profile('v', 'video'), defaultAgent: fallback }), 'v')).toMatchObject({
      agent: fallback,
      fellBack: true,
    });
  });

  it('has no agent when the default selection has no usable default', () => {
    expect(pickAgent(resolved({}), DEFAULT_AGENT_SELECTION)).toMatchObject({ agent: null, fellBack: false });
    expect(pickAgent(resolved({ defaultAgent: profile('d', 'image', false) }), 'gone')).toMatchObject({
      agent: null,
      defaultAgent: null,
      fellBack: false,
    });
  });
});
