// The marketing-image tool's state: the brief and parameters kept in the draft, the guards, the reference
// intake, the text model's optimisation and caption, and the run through marketingRun.ts.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent, type AgentProfile } from '../../runtime/agents';
import { normalizeAppError } from '../../core/errors';
import { generateMarketingCaption, optimizeMarketingImageBrief } from '../../providers/providerClient';
import {
  createProviderErrorLogEntry,
  createToolDisabledLogEntry,
  createToolLogEntry,
  listProviderRoutes,
  pickProviderRoute,
} from '../../providers/routing';
import { clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { isReusableGalleryImage, referenceFromGalleryAsset } from '../shared/intake';
import { useReferenceIntake } from '../shared/useReferenceIntake';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';
import { resultPreview, type PreviewPicture } from '../shared/PreviewDialog';
import { referenceLimits } from '../shared/outputKinds';
import type { ReferenceImage, Resolution } from '../shared/pipeline';
import { acceptMarketingDraft, marketingDraftDocument } from './marketingDraft';
import {
  MARKETING_LANGUAGES,
  MARKETING_PLATFORMS,
  MARKETING_PROVIDERS,
  MARKETING_TOOL_ID,
  MARKETING_TOOL_NAME,
  MAX_REFERENCES,
  buildPicturePrompt,
  buildScenario,
  defaultRatio,
  findPlatform,
  findPurpose,
  findStyle,
  normalizeCount,
  pictureBrief,
  productLabel,
  scenarioProfile,
  type MarketingMode,
  type MarketingPlatformId,
  type StyleId,
} from './marketingModel';
import { blockingReason, buildChecks, statusChips } from './marketingChecks';
import { isRemoteReusable } from './marketingReferences';
import { emptySlot, fitSlots, type ResultSlot } from './marketingSlots';
import { captionDocument, captionSystemMessage, optimizeDocument, optimizeSystemMessage } from './marketingDocuments';
import { runMarketingGeneration } from './marketingRun';

const DRAFT = toolDraftConfigs['text-to-image'];
const BUSY_NOTICE = '当前任务正在生成中，请等待结束后再修改参数或素材。';
const TEXT_NOT_READY = '请在系统设置中完成文字模型和 API Key 配置。';
/** Current time for expiry checks. */
const clockNow = (): number => Date.now();

const usableAgent = (agent: AgentProfile | null | undefined) =>
  agent && (agent.kind === 'prompt' || agent.kind === 'image') ? agent : null;

/** The agent a run uses: the chosen one, or the tool default when the choice is gone. */
function pickAgent(resolved: ReturnType<typeof resolveToolAgent>, agentId: string) {
  const boundAgents = resolved.agents.filter((agent) => usableAgent(agent));
  const defaultAgent = usableAgent(resolved.defaultAgent?.enabled ? resolved.defaultAgent : null);
  const chosen = usableAgent(resolved.agent);
  const fellBack = !chosen && agentId !== DEFAULT_AGENT_SELECTION && defaultAgent !== null;
  return { boundAgents, defaultAgent, agent: chosen ?? (fellBack ? defaultAgent : null), fellBack };
}

interface Optimized {
  id: string;
  text: string;
  at: string;
}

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
  const [optimized, setOptimized] = useState<Optimized | null>(null);
  const [adopted, setAdopted] = useState('');
  const [caption, setCaption] = useState('');
  const [notice, setNotice] = useState('');
  const [optimizing, setOptimizing] = useState(false);
  const [captioning, setCaptioning] = useState(false);
  const [running, setRunning] = useState(false);
  const runningRef = useRef(false);
  const [preview, setPreview] = useState<{ pictures: PreviewPicture[]; index: number } | null>(null);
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
  const usedBrief = pictureBrief(brief, adopted, optimized?.text ?? '');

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

  const log = useCallback(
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

  /** Refuses an interaction while a run is active; answers whether it was refused. */
  const busy = (): boolean => {
    if (!runningRef.current) return false;
    setNotice(BUSY_NOTICE);
    log('marketing_image.running_interaction_blocked', BUSY_NOTICE, 'warning');
    return true;
  };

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
    setAdopted('');
    setOptimized(null);
  };

  // ---------------------------------------------------------------------------------------------------
  // References

  const { fileInput, ...intake } = useReferenceIntake<'references'>({
    context,
    toolId: MARKETING_TOOL_ID,
    toolName: MARKETING_TOOL_NAME,
    eventPrefix: 'marketing_image',
    source: 'MarketingImageTool',
    readFailure: '营销生图参考图读取失败，请检查图片文件或本地工作区。',
    noPictureMessage: '营销生图上传文件中没有可用图片',
    notify: setNotice,
    log,
    defaultTarget: 'references',
    refuse: busy,
    choose: (pictures) => {
      if (MAX_REFERENCES - references.length > 0) return pictures;
      setNotice(`最多只能上传 ${MAX_REFERENCES} 张参考图。`);
      log('marketing_image.reference_upload_blocked', '营销生图参考图上传被阻止：超过数量上限', 'warning');
      return undefined;
    },
    room: () => MAX_REFERENCES - references.length,
    accept: (taken) => {
      setReferences((current) => [...current, ...taken].slice(0, MAX_REFERENCES));
      setMode('image');
      setNotice(`已添加 ${taken.length} 张参考图，并切换到图生图模式。`);
      log('marketing_image.references_uploaded', '营销生图参考图已上传', 'info', { acceptedCount: taken.length });
    },
    importAssets: (assets) => {
      if (busy()) return;
      const importable = assets.filter(isReusableGalleryImage);
      if (importable.length === 0) {
        setNotice('所选画廊素材不可作为营销生图参考图，请选择有本地文件的图片素材。');
        log('marketing_image.gallery_import_blocked', '营销生图画廊素材导入被阻止', 'warning');
        return;
      }
      const room = MAX_REFERENCES - references.length;
      if (room <= 0) {
        setNotice(`最多只能导入 ${MAX_REFERENCES} 张参考图。`);
        log('marketing_image.gallery_import_blocked', '营销生图画廊素材导入被阻止', 'warning');
        return;
      }
      const taken = importable.slice(0, room).map((asset) => referenceFromGalleryAsset(asset));
      setReferences((current) => [...current, ...taken]);
      setMode('image');
      setNotice(`已从画廊导入 ${taken.length} 张参考图。`);
      context.log([
        createToolLogEntry({
          toolId: MARKETING_TOOL_ID,
          toolName: MARKETING_TOOL_NAME,
          event: 'gallery.asset.imported_to_tool',
          message: '已从画廊导入素材到营销生图',
          source: 'MarketingImageTool.importGalleryAssets',
          metadata: {
            role: 'reference',
            assetIds: taken.map((reference) => reference.id),
            importedCount: taken.length,
          },
        }),
      ]);
    },
  });
  const openGallery = () => {
    if (busy()) return;
    log('marketing_image.gallery_picker_opened', '营销生图画廊选择器已打开');
    intake.openGallery('references');
  };
  const removeReference = (id: string) => {
    if (busy()) return;
    const removed = references.find((reference) => reference.id === id);
    if (removed?.previewUrl.startsWith('blob:')) URL.revokeObjectURL(removed.previewUrl);
    setReferences((current) => current.filter((reference) => reference.id !== id));
    setNotice('参考图已移除。');
    log('marketing_image.reference_removed', '营销生图参考图已移除');
  };
  // A result opens among all ready results so the user can step through the run.
  const openResultPreview = (slotId: string) => {
    const opened = resultPreview(slots, slotId);
    if (opened) setPreview(opened);
  };
  const movePreview = useCallback(
    (index: number) => setPreview((current) => (current ? { ...current, index } : current)),
    [],
  );
  const closePreview = useCallback(() => setPreview(null), []);
  const previewReference = (reference: ReferenceImage) => {
    if (!reference.previewUrl) {
      const message =
        reference.remoteUrl && !isRemoteReusable(reference, clockNow())
          ? '该参考图远程 URL 已过期且没有本地预览，请重新上传。'
          : '该参考图没有可用本地预览，生成时会尝试复用有效远程 URL。';
      setNotice(message);
      log('marketing_image.reference_preview_blocked', '营销生图参考图预览被阻止', 'warning');
      return;
    }
    setPreview({ pictures: [{ uri: reference.previewUrl, title: reference.name }], index: 0 });
    log('marketing_image.reference_preview_opened', '营销生图参考图预览已打开');
  };

  // ---------------------------------------------------------------------------------------------------
  // Text model: optimisation and caption

  const documentInput = () => ({
    mode,
    platform,
    purpose,
    scenario,
    language,
    ratio,
    resolution,
    count,
    referenceCount: references.length,
  });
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
        optimizeDocument({ ...documentInput(), userBrief: brief }),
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
        captionDocument({ ...documentInput(), userBrief: usedBrief }),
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
    setOptimized(null);
    setAdopted('');
    setCaption('');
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
