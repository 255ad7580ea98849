// The basic flow's customisation requirement and its AI assist: the text model rewrites the requirement
// under the bound agent, and a second press restores the text from before the rewrite.
import { useState } from 'react';
import type { AgentProfile } from '../../runtime/agents';
import { optimizeCustomizationRequirement } from '../../providers/providerClient';
import { createProviderErrorLogEntry, type ProviderRoute } from '../../providers/routing';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import {
  CUSTOM_PLATFORM_ID,
  CUSTOM_TOOL_ID,
  CUSTOM_TOOL_NAME,
  requirementDocument,
  requirementSystemMessage,
  type CustomizationType,
} from './customModel';

type Log = (
  event: string,
  message: string,
  level?: 'info' | 'warning' | 'error',
  metadata?: Record<string, unknown>,
  category?: string,
) => void;

export function useRequirementAssist(options: {
  context: ToolRuntimeContext;
  initial: string;
  textRoute: ProviderRoute | undefined;
  agent: AgentProfile | null;
  productName: string;
  customizationType: CustomizationType;
  notify: (message: string) => void;
  log: Log;
}) {
  const { context, textRoute, agent, productName: basicName, customizationType, notify: setNotice, log } = options;
  const [requirement, setRequirement] = useState(options.initial);
  const [beforeOptimize, setBeforeOptimize] = useState<string | null>(null);
  const [optimizing, setOptimizing] = useState(false);

  const optimize = async () => {
    if (beforeOptimize !== null) {
      setRequirement(beforeOptimize);
      setBeforeOptimize(null);
      setNotice('已恢复到 AI 优化前的定制要求。');
      log('custom_product_image.requirement_restore_original', '基础品定制要求已恢复到 AI 优化前');
      return;
    }
    if (!textRoute) {
      setNotice('请在系统设置中完成文字模型和 API Key 配置');
      log(
        'custom_product_image.requirement_optimize_blocked',
        '基础品定制要求优化被阻止，文字模型 Provider 未就绪',
        'warning',
      );
      return;
    }
    setOptimizing(true);
    setNotice('正在调用 AI 优化定制要求...');
    log('custom_product_image.requirement_optimize_started', '基础品定制要求 AI 优化已开始');
    try {
      const answer = await optimizeCustomizationRequirement(
        textRoute.provider,
        requirementDocument(basicName, customizationType, requirement),
        requirementSystemMessage(agent),
      );
      const same = answer === requirement.trim();
      setBeforeOptimize(requirement);
      setRequirement(answer);
      setNotice(same ? 'AI 已检查定制要求，返回内容与当前要求一致。' : 'AI 已优化定制要求，内容已更新。');
      log(
        'custom_product_image.requirement_optimized',
        same ? '基础品定制要求优化完成，内容无变化' : '基础品定制要求优化完成，内容已更新',
        'info',
        {},
        'provider',
      );
    } catch (error) {
      setNotice((error instanceof Error && error.message) || 'AI 优化要求失败。');
      context.log([
        createProviderErrorLogEntry({
          toolId: CUSTOM_TOOL_ID,
          toolName: CUSTOM_TOOL_NAME,
          event: 'custom_product_image.requirement_optimize_failed',
          message: '基础品定制要求优化失败',
          error,
          providerId: textRoute.provider.id,
          platformId: CUSTOM_PLATFORM_ID,
          source: 'CustomProductImageTool.optimizeRequirement',
        }),
      ]);
    } finally {
      setOptimizing(false);
    }
  };

  return { requirement, setRequirement, beforeOptimize, setBeforeOptimize, optimizing, optimize };
}
