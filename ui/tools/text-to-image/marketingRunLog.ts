// The log entries of a marketing-image run: the tool, the run and the platform filled in for every entry.
import type { LogEntry } from '../../core/logEntries';
import { normalizeLogEntry } from '../../core/logEntries';
import { MARKETING_TOOL_ID, MARKETING_TOOL_NAME } from './marketingModel';
import type { MarketingRunInput } from './marketingRunTypes';

export interface RunLogFields {
  level?: 'info' | 'warning' | 'error';
  category?: string;
  event: string;
  message: string;
  detail?: string;
  taskId?: string;
  providerId?: string;
  metadata?: Record<string, unknown>;
}

export const runLogEntry = (input: MarketingRunInput, entry: RunLogFields): LogEntry =>
  normalizeLogEntry({
    level: entry.level ?? 'info',
    category: entry.category ?? 'provider',
    scope: MARKETING_TOOL_NAME,
    event: entry.event,
    message: entry.message,
    detail: entry.detail,
    taskId: entry.taskId,
    providerId: entry.providerId ?? input.provider.id,
    platformId: input.profile.id,
    source: 'MarketingImageTool.submitGeneration',
    metadata: {
      runId: input.runId,
      toolId: MARKETING_TOOL_ID,
      toolName: MARKETING_TOOL_NAME,
      ...(entry.metadata ?? {}),
    },
  });
