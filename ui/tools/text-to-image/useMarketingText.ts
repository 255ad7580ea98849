// The marketing-image tool's text-model side: the optimised picture brief, its adoption and the publishing
// caption, each refused with a reason before the text model is asked when brief, agent or model is missing.
import { useState } from 'react';
import type { AgentProfile } from '../../runtime/agents';
import { normalizeAppError } from '../../core/errors';
import { generateMarketingCaption, optimizeMarketingImageBrief } from '../../providers/providerClient';
import { createProviderErrorLogEntry, type ProviderRoute } from '../../providers/routing';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import {
  captionDocument,
  captionSystemMessage,
  optimizeDocument,
  optimizeSystemMessage,
  type DocumentInput,
} from './marketingDocuments';
import { MARKETING_TOOL_ID, MARKETING_TOOL_NAME, pictureBrief } from './marketingModel';
import type { MarketingLog } from './useMarketingLog';

const TEXT_NOT_READY = '请在系统设置中完成文字模型和 API Key 配置。';

export interface Optimized {
  id: string;
  text: string;
  at: string;
}

export interface MarketingTextOptions {
  context: ToolRuntimeContext;
  brief: string;
  agent: AgentProfile | null;
  textRoute: ProviderRoute | undefined;
  /** The tool's parameters as the documents describe them; the brief is added per request. */
  documentInput: Omit<DocumentInput, 'userBrief'>;
  /** Refuses while a run is active (and says why). */
  busy: () => boolean;
  log: MarketingLog;
  setNotice: (notice: string) => void;
}

export function useMarketingText({
  context,
  brief,
  agent,
  textRoute,
  documentInput,
  busy,
  log,
  setNotice,
}: MarketingTextOptions) {
  const [optimized, setOptimized] = useState<Optimized | null>(null);
  const [adopted, setAdopted] = useState('');
  const [caption, setCaption] = useState('');
  const [optimizing, setOptimizing] = useState(false);
  const [captioning, setCaptioning] = useState(false);
  const usedBrief = pictureBrief(brief, adopted, optimized?.text ?? '');

  const textBlocked = (kind: 'assist' | 'caption'): boolean => {
    const what = kind === 'assist' ? '智能优化' : '配文生成';
    const event = kind === 'assist' ? 'marketing_image.assist_blocked' : 'marketing_image.caption_blocked';
    const refuse = (notice: string, why: string) => {
      setNotice(notice);
      log(event, `营销生图${what}被阻止：${why}`, 'warning');
      return true;
    };
    if (brief.trim() === '') return refuse('请先填写卖点与画面要求。', '营销需求为空');
    if (!agent) return refuse('请先在 Agent 中心为营销生图绑定可用 Agent。', '未绑定营销生图 Agent');
    if (!textRoute) return refuse(TEXT_NOT_READY, 'LLM 文字模型未就绪');
    return false;
  };
  const optimize = async () => {
    if (busy() || textBlocked('assist') || !textRoute) return;
    setOptimizing(true);
    setNotice('正在调用文字模型优化画面要求...');
    log('marketing_image.assist_optimize_started', '营销生图智能优化已开始');
    try {
      const answer = await optimizeMarketingImageBrief(
        textRoute.provider,
        optimizeDocument({ ...documentInput, userBrief: brief }),
        optimizeSystemMessage(agent),
      );
      setOptimized({
        id: `marketing_assist_${crypto.randomUUID()}`,
        text: answer.prompt,
        at: new Date().toISOString(),
      });
      setNotice('AI 已优化画面要求，可继续编辑或写入草稿。');
      log('marketing_image.assist_optimized', '营销生图智能优化已完成', 'info', { model: answer.model });
    } catch (error) {
      setNotice((error instanceof Error && error.message) || '营销生图智能优化失败。');
      context.log([
        createProviderErrorLogEntry({
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          event: 'marketing_image.assist_optimize_failed',
          message: '营销生图智能优化失败',
          error,
          providerId: textRoute.provider.id,
          source: 'MarketingImageTool.optimize',
        }),
      ]);
    } finally {
      setOptimizing(false);
    }
  };
  const adopt = () => {
    if (busy() || !optimized) return;
    setAdopted(optimized.text);
    setNotice('已采纳优化后的画面要求。');
    log('marketing_image.assist_prompt_applied', '营销生图已采纳优化画面要求');
  };
  const makeCaption = async () => {
    if (busy() || textBlocked('caption') || !textRoute) return;
    setCaptioning(true);
    setNotice('正在调用文字模型生成发布配文...');
    log('marketing_image.caption_generation_started', '营销生图配文生成已开始');
    try {
      const answer = await generateMarketingCaption(
        textRoute.provider,
        captionDocument({ ...documentInput, userBrief: usedBrief }),
        captionSystemMessage(agent),
      );
      setCaption(answer.caption);
      setNotice('AI 已生成平台发布配文，可直接复制使用。');
      log('marketing_image.caption_generated', '营销生图配文已生成', 'info', { model: answer.model });
    } catch (error) {
      setNotice((error instanceof Error && error.message) || '营销生图配文生成失败。');
      context.log([
        createProviderErrorLogEntry({
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          event: 'marketing_image.caption_generation_failed',
          message: '营销生图配文生成失败',
          error,
          providerId: textRoute.provider.id,
          source: 'MarketingImageTool.caption',
        }),
      ]);
    } finally {
      setCaptioning(false);
    }
  };
  const copyCaption = async () => {
    try {
      await navigator.clipboard.writeText(caption);
      setNotice('发布配文已复制。');
      log('marketing_image.companion_copy_copied', '营销生图配套文案已复制');
    } catch (error) {
      setNotice(
        normalizeAppError(error, { fallbackMessage: '复制失败，请手动选中文案复制。' }).userMessage ||
          '复制失败，请手动选中文案复制。',
      );
      log('marketing_image.companion_copy_failed', '营销生图配套文案复制失败', 'warning');
    }
  };
  /** A new brief drops the optimised and the adopted text. */
  const discardSuggestion = () => {
    setAdopted('');
    setOptimized(null);
  };
  const reset = () => {
    setOptimized(null);
    setAdopted('');
    setCaption('');
  };

  return {
    optimized,
    adopted,
    caption,
    optimizing,
    captioning,
    usedBrief,
    optimize,
    adopt,
    makeCaption,
    copyCaption,
    discardSuggestion,
    reset,
  };
}
