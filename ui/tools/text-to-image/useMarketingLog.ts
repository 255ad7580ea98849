// The marketing-image tool's own log: every entry carries the tool, the image provider and the platform.
import { useCallback } from 'react';
import { createToolLogEntry } from '../../providers/routing';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { MARKETING_TOOL_ID, MARKETING_TOOL_NAME } from './marketingModel';

export type MarketingLog = (
  event: string,
  message: string,
  level?: 'info' | 'warning' | 'error',
  metadata?: Record<string, unknown>,
  source?: string,
) => void;

export function useMarketingLog(
  context: ToolRuntimeContext,
  imageProviderId: string | undefined,
  profileId: string,
): MarketingLog {
  return useCallback(
    (
      event: string,
      message: string,
      level: 'info' | 'warning' | 'error' = 'info',
      metadata: Record<string, unknown> = {},
      source = 'MarketingImageTool',
    ) =>
      context.log([
        createToolLogEntry({
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          level,
          event,
          message,
          source,
          providerId: imageProviderId,
          platformId: profileId,
          metadata,
        }),
      ]),
    [context, imageProviderId, profileId],
  );
}
