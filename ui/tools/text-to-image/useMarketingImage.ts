// The marketing-image tool's state: the brief and parameters kept in the draft, the guards, the readiness
// checks and the run through marketingRun.ts. The references, the preview and the text model's optimisation
// and caption are held by useMarketingReferences, useMarketingPreview and useMarketingText.
import { useEffect, useMemo, useRef, useState } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { createToolDisabledLogEntry, listProviderRoutes, pickProviderRoute } from '../../providers/routing';
import { clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';
import { referenceLimits } from '../shared/outputKinds';
import type { ReferenceImage, Resolution } from '../shared/pipeline';
import { pickAgent } from './marketingAgent';
import { acceptMarketingDraft, marketingDraftDocument } from './marketingDraft';
import {
  MARKETING_LANGUAGES,
  MARKETING_PLATFORMS,
  MARKETING_PROVIDERS,
  MARKETING_TOOL_ID,
  MARKETING_TOOL_NAME,
  buildPicturePrompt,
  buildScenario,
  defaultRatio,
  findPlatform,
  findPurpose,
  findStyle,
  normalizeCount,
  productLabel,
  scenarioProfile,
  type MarketingMode,
  type MarketingPlatformId,
  type StyleId,
} from './marketingModel';
import { blockingReason, buildChecks, statusChips } from './marketingChecks';
import { emptySlot, fitSlots, type ResultSlot } from './marketingSlots';
import { runMarketingGeneration } from './marketingRun';
import { useMarketingLog } from './useMarketingLog';
import { useMarketingPreview } from './useMarketingPreview';
import { useMarketingReferences } from './useMarketingReferences';
import { useMarketingText } from './useMarketingText';

const DRAFT = toolDraftConfigs['text-to-image'];
const BUSY_NOTICE = '当前任务正在生成中，请等待结束后再修改参数或素材。';
/** Current time for expiry checks. */
const clockNow = (): number => Date.now();

export function useMarketingImage(context: ToolRuntimeContext) {
  const restored = useMemo(() => readToolDraft(DRAFT, (document) => acceptMarketingDraft(document)).draft, []);
  const [mode, setMode] = useState<MarketingMode>(restored?.mode ?? 'text');
  const [platformId, setPlatformId] = useState<MarketingPlatformId>(restored?.platformId ?? 'xiaohongshu');
  const [styleId, setStyleId] = useState<StyleId>(restored?.styleId ?? 'clean');
  const [ratio, setRatio] = useState(restored?.ratio ?? '3:4');
  const [resolution, setResolution] = useState<Resolution>(restored?.resolution ?? '1k');
  const [count, setCount] = useState(restored?.count ?? 1);
  const [language, setLanguage] = useState(restored?.language ?? MARKETING_LANGUAGES[0]);
  const [brief, setBrief] = useState(restored?.sellingPoints ?? '');
  const [references, setReferences] = useState<ReferenceImage[]>(restored?.references ?? []);
  const [agentId, setAgentId] = useState(restored?.agentId || DEFAULT_AGENT_SELECTION);
  const [slots, setSlots] = useState<ResultSlot[]>(() => fitSlots([], restored?.count ?? 1));
  const [notice, setNotice] = useState('');
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);
  const port = context.host.images;

  const platform = findPlatform(platformId) ?? MARKETING_PLATFORMS[0];
  const purpose = findPurpose('marketing');
  const style = findStyle(styleId);
  const scenario = useMemo(
    () => buildScenario(findPlatform(platformId) ?? MARKETING_PLATFORMS[0], findPurpose('marketing')),
    [platformId],
  );
  const profile = useMemo(
    () => scenarioProfile(scenario, findPlatform(platformId) ?? MARKETING_PLATFORMS[0]),
    [scenario, platformId],
  );
  const profileId = profile.id;

  const routing = useToolRouting(context, profileId);
  const imageRoute = useMemo(
    () => listProviderRoutes(routing, 'image').find((route) => MARKETING_PROVIDERS.includes(route.provider.id)),
    [routing],
  );
  const textRoute = useMemo(() => pickProviderRoute(routing, 'llm'), [routing]);
  const imageProviderId = imageRoute?.provider.id;

  // Agents bound to this tool that can shape pictures; a choice that went away falls back to the default.
  const resolved = useMemo(
    () => resolveToolAgent(MARKETING_TOOL_ID, agentId, context.preferences),
    [agentId, context.preferences],
  );
  const { boundAgents, defaultAgent, agent, fellBack } = pickAgent(resolved, agentId);
  const agentFields = {
    selectedAgentId: agentId,
    defaultAgentId: resolved.defaultAgent?.id,
    selectedAgentName: agent?.name,
    availableAgentCount: boundAgents.length,
    agentMissingReason: resolved.missingReason,
    agentResolvedFromFallback: fellBack,
  };

  const limits = referenceLimits(imageRoute?.provider.id ?? '', imageRoute?.model ?? '');
  const nowMs = clockNow();
  const checks = buildChecks({
    route: imageRoute
      ? {
          providerId: imageRoute.provider.id,
          providerName: imageRoute.provider.name,
          model: imageRoute.model,
          keyReady: context.resolveProviderKeyReady(imageRoute.provider.id),
        }
      : undefined,
    storageReady: context.storageInfo !== undefined,
    agent: { name: agent?.name, fellBack, missingReason: resolved.missingReason },
    brief,
    mode,
    references,
    referenceSizeLimitMb: limits.maxImageSizeMb,
    count,
    ratio,
    resolution,
    running,
    nowMs,
  });
  const reason = blockingReason(checks);
  const chips = statusChips(checks, mode);
  const ownedRoots = useOwnedRoots(context);
  const log = useMarketingLog(context, imageProviderId, profileId);

  /** Refuses an interaction while a run is active; answers whether it was refused. */
  const busy = (): boolean => {
    if (!runningRef.current) return false;
    setNotice(BUSY_NOTICE);
    log('marketing_image.running_interaction_blocked', BUSY_NOTICE, 'warning');
    return true;
  };

  const {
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
    reset: resetText,
  } = useMarketingText({
    context,
    brief,
    agent,
    textRoute,
    documentInput: {
      mode,
      platform,
      purpose,
      scenario,
      language,
      ratio,
      resolution,
      count,
      referenceCount: references.length,
    },
    busy,
    log,
    setNotice,
  });

  // Every change of the stored members writes the draft again.
  useEffect(() => {
    writeToolDraft(
      DRAFT,
      marketingDraftDocument({
        mode,
        platformId,
        purposeId: 'marketing',
        scenarioId: scenario.id,
        styleId,
        ratio,
        resolution,
        count,
        language,
        productName: '',
        targetAudience: '',
        sellingPoints: brief,
        headline: '',
        prompt: '',
        references,
        agentId: agentId === DEFAULT_AGENT_SELECTION ? '' : agentId,
      }),
    );
  }, [mode, platformId, scenario.id, styleId, ratio, resolution, count, language, brief, references, agentId]);

  const { fileInput, intake, openGallery, removeReference } = useMarketingReferences({
    context,
    references,
    setReferences,
    setMode,
    busy,
    log,
    setNotice,
  });
  const { preview, openResultPreview, movePreview, closePreview, previewReference } = useMarketingPreview(
    slots,
    log,
    setNotice,
  );

  // ---------------------------------------------------------------------------------------------------
  // Parameters

  const changePlatform = (id: MarketingPlatformId) => {
    if (busy()) return;
    const next = findPlatform(id) ?? MARKETING_PLATFORMS[0];
    setPlatformId(next.id);
    setLanguage(next.language);
    setRatio(defaultRatio(next.id));
    setNotice(`已切换到${next.label}，语言和比例已同步。`);
    log('marketing_image.platform_changed', '营销生图平台已切换', 'info', { nextPlatformId: next.id });
  };
  const changeMode = (next: MarketingMode) => {
    if (busy()) return;
    setMode(next);
    setNotice(
      next === 'image' && references.length === 0
        ? '已切换到图生图模式，请添加至少一张参考图。'
        : `已切换到${next === 'image' ? '图生图' : '文生图'}模式。`,
    );
    log('marketing_image.mode_changed', '营销生图模式已切换', 'info', { mode: next });
  };
  const changeParam = (event: string, message: string, apply: () => void) => {
    if (busy()) return;
    apply();
    log(event, message);
  };
  const changeCount = (value: string) =>
    changeParam('marketing_image.count_changed', '营销生图生成数量已切换', () => {
      const next = normalizeCount(value);
      setCount(next);
      setSlots((current) => fitSlots(current, next));
    });
  const changeAgent = (id: string) => {
    if (busy()) return;
    setAgentId(id);
    if (id !== DEFAULT_AGENT_SELECTION) context.setToolAgentBinding(MARKETING_TOOL_ID, id);
    const chosen = id === DEFAULT_AGENT_SELECTION ? defaultAgent : boundAgents.find((item) => item.id === id);
    setNotice(chosen ? `营销 Agent 已切换为${chosen.name}。` : '营销 Agent 绑定不可用，请到系统设置检查。');
    log('marketing_image.agent_changed', '营销生图 Agent 已切换', 'info', { agentId: id });
  };
  const editBrief = (text: string) => {
    setBrief(text);
    discardSuggestion();
  };

  // ---------------------------------------------------------------------------------------------------
  // Generation

  const generate = async () => {
    if (runningRef.current) {
      setNotice('当前任务正在生成中，请等待结束后再提交。');
      context.log([
        createToolDisabledLogEntry({
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          event: 'marketing_image.generate_blocked',
          message: '营销生图生成被阻止：当前任务正在生成中，请等待结束后再提交。',
          disabledReason: '当前任务正在生成中，请等待结束后再提交。',
          platformId: profile.id,
        }),
      ]);
      return;
    }
    if (reason || !imageRoute || !agent) {
      const why = reason ?? '没有可用图片 Provider 路由；请检查图片能力、模型和 API Key。';
      setNotice(why);
      context.log([
        createToolDisabledLogEntry({
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          event: 'marketing_image.generate_blocked',
          message: `营销生图生成被阻止：${why}`,
          disabledReason: why,
          platformId: profile.id,
        }),
      ]);
      return;
    }
    runningRef.current = true;
    setRunning(true);
    try {
      const label = productLabel(brief);
      const current = fitSlots(slots, count);
      await runMarketingGeneration({
        store: context,
        port,
        routing,
        provider: imageRoute.provider,
        model: imageRoute.model,
        ownedRoots,
        runId: `run_${crypto.randomUUID()}`,
        mode,
        scenario,
        profile,
        styleId: style.id,
        styleName: style.label,
        ratio,
        resolution,
        count,
        language,
        brief,
        productLabel: label,
        picturePrompt: buildPicturePrompt({
          mode,
          platform,
          scenario,
          style,
          ratio,
          language,
          brief,
          pictureBrief: usedBrief,
        }),
        // Text mode sends no references even when some are held.
        references: mode === 'image' ? references : [],
        slots: current,
        agentFields: { ...agentFields, agentId: agent.id, agentName: agent.name },
        extraPayload: {
          hasOptimizedPrompt: optimized !== null,
          optimizedPromptLength: optimized?.text.length ?? 0,
          hasCaption: caption !== '',
          captionLength: caption.length,
        },
        onSlots: (update) => setSlots((value) => update(fitSlots(value, count))),
        onReferences: (uploaded) =>
          setReferences((value) =>
            value.map((reference) => uploaded.find((item) => item.id === reference.id) ?? reference),
          ),
        onNotice: setNotice,
      });
    } finally {
      runningRef.current = false;
      setRunning(false);
    }
  };

  const resetFailed = () => {
    if (busy()) return;
    const failed = slots.filter((slot) => slot.state === 'failed').length;
    if (failed === 0) {
      setNotice('当前没有失败结果需要重置。');
      return;
    }
    setSlots((current) => current.map((slot, index) => (slot.state === 'failed' ? emptySlot(index + 1) : slot)));
    setNotice(`已重置 ${failed} 个失败结果槽位。`);
    log('marketing_image.failed_results_reset', '营销生图失败结果已重置', 'info', { failed });
  };
  const clearAll = () => {
    if (busy()) return;
    for (const reference of references)
      if (reference.previewUrl.startsWith('blob:')) URL.revokeObjectURL(reference.previewUrl);
    setMode('text');
    setPlatformId('xiaohongshu');
    setStyleId('clean');
    setRatio('3:4');
    setResolution('1k');
    setCount(1);
    setLanguage(MARKETING_LANGUAGES[0]);
    setBrief('');
    setReferences([]);
    setSlots(fitSlots([], 1));
    resetText();
    clearToolDraft(DRAFT);
    setNotice('已清空营销生图参数、参考图和结果。');
    log('marketing_image.cleared', '营销生图参数已清空');
  };

  return {
    fileInput,
    mode,
    platformId,
    ratio,
    setRatio,
    resolution,
    setResolution,
    count,
    language,
    setLanguage,
    brief,
    references,
    agentId,
    slots,
    optimized,
    adopted,
    caption,
    notice,
    optimizing,
    captioning,
    running,
    preview,
    platform,
    purpose,
    scenario,
    boundAgents,
    defaultAgent,
    reason,
    chips,
    log,
    changePlatform,
    changeMode,
    changeParam,
    changeCount,
    changeAgent,
    editBrief,
    intake,
    openGallery,
    removeReference,
    openResultPreview,
    movePreview,
    closePreview,
    previewReference,
    optimize,
    adopt,
    makeCaption,
    copyCaption,
    generate,
    resetFailed,
    clearAll,
  };
}
