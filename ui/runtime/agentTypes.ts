// The shapes of agents, tool bindings, the preferences members that hold them and the tool members the
// agent rules read.
import type { ToolDefinition } from '../core/toolRegistry';
import type { AgentKind } from './agentPrompt';

export interface AgentProfile {
  id: string;
  name: string;
  description: string;
  kind: AgentKind;
  source: 'preset' | 'user';
  version: number;
  toolScope: string[];
  platformScope: string[];
  scenarioTags: string[];
  createdAt: string;
  updatedAt: string;
  defaultPlatformId?: string;
  systemPrompt: string;
  enabled: boolean;
}

export interface ToolAgentBinding {
  toolId: string;
  agentId: string;
  isDefault: boolean;
}

export interface AgentPreferences {
  agentProfiles: unknown[];
  toolAgentBindings: unknown[];
}

/** The tool members the agent rules read. */
export type AgentTool = Pick<ToolDefinition, 'id' | 'name' | 'category' | 'description'> & {
  requiredCapabilities: readonly string[];
};
