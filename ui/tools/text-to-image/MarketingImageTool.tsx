// The marketing-image tool: one brief for one publishing platform, optionally rewritten and captioned by
// the text model, generated text-to-image or image-to-image. The run is marketingRun.ts; this view holds
// the state, the guards and the draft. Model and provider text is always rendered as text.
import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent, type AgentProfile } from '../../runtime/agents';
import { normalizeAppError } from '../../core/errors';
import { generateMarketingCaption, optimizeMarketingImageBrief } from '../../providers/providerClient';
import { createProviderErrorLogEntry, createToolDisabledLogEntry, createToolLogEntry, listProviderRoutes, pickProviderRoute } from '../../providers/routing';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import type { AssetRecord } from '../../runtime/records';
import { clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { isReusableGalleryImage, referenceFromGalleryAsset, takeInReferenceFile } from '../shared/intake';
import { referenceLimits } from '../shared/outputKinds';
import type { ReferenceImage, Resolution } from '../shared/pipeline';
import { acceptMarketingDraft, marketingDraftDocument } from './marketingDraft';
import {
  MARKETING_LANGUAGES,
  MARKETING_PLATFORMS,
  MARKETING_PROVIDERS,
  MARKETING_TOOL_ID,
  MARKETING_TOOL_NAME,
  MAX_COUNT,
  MAX_REFERENCES,
  MIN_COUNT,
  RATIOS,
  RESOLUTIONS,
  blockingReason,
  buildChecks,
  buildPicturePrompt,
  buildScenario,
  captionDocument,
  captionSystemMessage,
  defaultRatio,
  emptySlot,
  findPlatform,
  findPurpose,
  findStyle,
  fitSlots,
  hasRealLocalPath,
  isRemoteReusable,
  normalizeCount,
  optimizeDocument,
  optimizeSystemMessage,
  pictureBrief,
  productLabel,
  scenarioProfile,
  statusChips,
  type MarketingMode,
  type MarketingPlatformId,
  type ResultSlot,
  type StyleId,
} from './marketingModel';
import { MarketingPreviewDialog, resultPreview, type PreviewPicture } from './MarketingPreviewDialog';
import { runMarketingGeneration } from './marketingRun';
import './marketingImageTool.css';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';

const DRAFT = toolDraftConfigs['text-to-image'];
const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';
const BUSY_NOTICE = '当前任务正在生成中，请等待结束后再修改参数或素材。';
const TEXT_NOT_READY = '请在系统设置中完成文字模型和 API Key 配置。';
/** Current time for expiry checks. */
const clockNow = (): number => Date.now();

const usableAgent = (agent: AgentProfile | null | undefined) => (agent && (agent.kind === 'prompt' || agent.kind === 'image') ? agent : null);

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

export function MarketingImageTool({ context }: ToolViewProps) {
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
  const [galleryOpen, setGalleryOpen] = useState(false);
  const [preview, setPreview] = useState<{ pictures: PreviewPicture[]; index: number } | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const port = context.host.images;

  const platform = findPlatform(platformId) ?? MARKETING_PLATFORMS[0];
  const purpose = findPurpose('marketing');
  const style = findStyle(styleId);
  const scenario = useMemo(() => buildScenario(findPlatform(platformId) ?? MARKETING_PLATFORMS[0], findPurpose('marketing')), [platformId]);
  const profile = useMemo(() => scenarioProfile(scenario, findPlatform(platformId) ?? MARKETING_PLATFORMS[0]), [scenario, platformId]);
  const profileId = profile.id;

  const routing = useToolRouting(context, profileId);
  const imageRoute = useMemo(() => listProviderRoutes(routing, 'image').find((route) => MARKETING_PROVIDERS.includes(route.provider.id)), [routing]);
  const textRoute = useMemo(() => pickProviderRoute(routing, 'llm'), [routing]);
  const imageProviderId = imageRoute?.provider.id;

  // Agents bound to this tool that can shape pictures; a choice that went away falls back to the default.
  const resolved = useMemo(() => resolveToolAgent(MARKETING_TOOL_ID, agentId, context.preferences), [agentId, context.preferences]);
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
    route: imageRoute ? { providerId: imageRoute.provider.id, providerName: imageRoute.provider.name, model: imageRoute.model, keyReady: context.resolveProviderKeyReady(imageRoute.provider.id) } : undefined,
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
    (event: string, message: string, level: 'info' | 'warning' | 'error' = 'info', metadata: Record<string, unknown> = {}, source = 'MarketingImageTool') =>
      context.log([
        createToolLogEntry({ toolId: MARKETING_TOOL_ID, toolName: MARKETING_TOOL_NAME, level, event, message, source, providerId: imageProviderId, platformId: profileId, metadata }),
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
    setNotice(next === 'image' && references.length === 0 ? '已切换到图生图模式，请添加至少一张参考图。' : `已切换到${next === 'image' ? '图生图' : '文生图'}模式。`);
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

  const handleFiles = async (files: File[]) => {
    if (busy()) return;
    const images = files.filter((file) => file.type === '' || file.type.startsWith('image/'));
    if (images.length === 0) {
      setNotice('仅支持上传图片文件。');
      log('marketing_image.reference_upload_skipped', '营销生图上传文件中没有可用图片', 'warning');
      return;
    }
    const room = MAX_REFERENCES - references.length;
    if (room <= 0) {
      setNotice(`最多只能上传 ${MAX_REFERENCES} 张参考图。`);
      log('marketing_image.reference_upload_blocked', '营销生图参考图上传被阻止：超过数量上限', 'warning');
      return;
    }
    const taken: ReferenceImage[] = [];
    for (const file of images.slice(0, room)) {
      try {
        const result = await takeInReferenceFile(port, file);
        if (!result.ok) {
          setNotice(result.message);
          continue;
        }
        taken.push({ ...result.reference, previewUrl: URL.createObjectURL(file) });
      } catch (error) {
        const message = normalizeAppError(error, { category: 'storage', fallbackMessage: '营销生图参考图读取失败，请检查图片文件或本地工作区。' }).userMessage;
        setNotice(message);
        context.log([createToolLogEntry({ toolId: MARKETING_TOOL_ID, toolName: MARKETING_TOOL_NAME, level: 'error', category: 'storage', event: 'marketing_image.reference_failed', message, source: 'MarketingImageTool.handleFiles' })]);
        return;
      }
    }
    if (taken.length === 0) return;
    setReferences((current) => [...current, ...taken].slice(0, MAX_REFERENCES));
    setMode('image');
    setNotice(`已添加 ${taken.length} 张参考图，并切换到图生图模式。`);
    log('marketing_image.references_uploaded', '营销生图参考图已上传', 'info', { acceptedCount: taken.length });
  };
  const onPick = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    void handleFiles(files);
  };
  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    void handleFiles(Array.from(event.dataTransfer.files));
  };
  const openGallery = () => {
    if (busy()) return;
    log('marketing_image.gallery_picker_opened', '营销生图画廊选择器已打开');
    setGalleryOpen(true);
  };
  const importGallery = (assets: AssetRecord[]) => {
    setGalleryOpen(false);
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
        metadata: { role: 'reference', assetIds: taken.map((reference) => reference.id), importedCount: taken.length },
      }),
    ]);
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
  const movePreview = useCallback((index: number) => setPreview((current) => (current ? { ...current, index } : current)), []);
  const closePreview = useCallback(() => setPreview(null), []);
  const previewReference = (reference: ReferenceImage) => {
    if (!reference.previewUrl) {
      const message = reference.remoteUrl && !isRemoteReusable(reference, clockNow()) ? '该参考图远程 URL 已过期且没有本地预览，请重新上传。' : '该参考图没有可用本地预览，生成时会尝试复用有效远程 URL。';
      setNotice(message);
      log('marketing_image.reference_preview_blocked', '营销生图参考图预览被阻止', 'warning');
      return;
    }
    setPreview({ pictures: [{ uri: reference.previewUrl, title: reference.name }], index: 0 });
    log('marketing_image.reference_preview_opened', '营销生图参考图预览已打开');
  };

  // ---------------------------------------------------------------------------------------------------
  // Text model: optimisation and caption

  const documentInput = () => ({ mode, platform, purpose, scenario, language, ratio, resolution, count, referenceCount: references.length });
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
      const answer = await optimizeMarketingImageBrief(textRoute.provider, optimizeDocument({ ...documentInput(), userBrief: brief }), optimizeSystemMessage(agent));
      setOptimized({ id: `marketing_assist_${crypto.randomUUID()}`, text: answer.prompt, at: new Date().toISOString() });
      setNotice('AI 已优化画面要求，可继续编辑或写入草稿。');
      log('marketing_image.assist_optimized', '营销生图智能优化已完成', 'info', { model: answer.model });
    } catch (error) {
      setNotice((error instanceof Error && error.message) || '营销生图智能优化失败。');
      context.log([createProviderErrorLogEntry({ toolId: MARKETING_TOOL_ID, toolName: MARKETING_TOOL_NAME, event: 'marketing_image.assist_optimize_failed', message: '营销生图智能优化失败', error, providerId: textRoute.provider.id, source: 'MarketingImageTool.optimize' })]);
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
      const answer = await generateMarketingCaption(textRoute.provider, captionDocument({ ...documentInput(), userBrief: usedBrief }), captionSystemMessage(agent));
      setCaption(answer.caption);
      setNotice('AI 已生成平台发布配文，可直接复制使用。');
      log('marketing_image.caption_generated', '营销生图配文已生成', 'info', { model: answer.model });
    } catch (error) {
      setNotice((error instanceof Error && error.message) || '营销生图配文生成失败。');
      context.log([createProviderErrorLogEntry({ toolId: MARKETING_TOOL_ID, toolName: MARKETING_TOOL_NAME, event: 'marketing_image.caption_generation_failed', message: '营销生图配文生成失败', error, providerId: textRoute.provider.id, source: 'MarketingImageTool.caption' })]);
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
      setNotice(normalizeAppError(error, { fallbackMessage: '复制失败，请手动选中文案复制。' }).userMessage || '复制失败，请手动选中文案复制。');
      log('marketing_image.companion_copy_failed', '营销生图配套文案复制失败', 'warning');
    }
  };

  // ---------------------------------------------------------------------------------------------------
  // Generation

  const generate = async () => {
    if (runningRef.current) {
      setNotice('当前任务正在生成中，请等待结束后再提交。');
      context.log([createToolDisabledLogEntry({ toolId: MARKETING_TOOL_ID, toolName: MARKETING_TOOL_NAME, event: 'marketing_image.generate_blocked', message: '营销生图生成被阻止：当前任务正在生成中，请等待结束后再提交。', disabledReason: '当前任务正在生成中，请等待结束后再提交。', platformId: profile.id })]);
      return;
    }
    if (reason || !imageRoute || !agent) {
      const why = reason ?? '没有可用图片 Provider 路由；请检查图片能力、模型和 API Key。';
      setNotice(why);
      context.log([createToolDisabledLogEntry({ toolId: MARKETING_TOOL_ID, toolName: MARKETING_TOOL_NAME, event: 'marketing_image.generate_blocked', message: `营销生图生成被阻止：${why}`, disabledReason: why, platformId: profile.id })]);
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
        picturePrompt: buildPicturePrompt({ mode, platform, scenario, style, ratio, language, brief, pictureBrief: usedBrief }),
        // Text mode sends no references even when some are held.
        references: mode === 'image' ? references : [],
        slots: current,
        agentFields: { ...agentFields, agentId: agent.id, agentName: agent.name },
        extraPayload: { hasOptimizedPrompt: optimized !== null, optimizedPromptLength: optimized?.text.length ?? 0, hasCaption: caption !== '', captionLength: caption.length },
        onSlots: (update) => setSlots((value) => update(fitSlots(value, count))),
        onReferences: (uploaded) => setReferences((value) => value.map((reference) => uploaded.find((item) => item.id === reference.id) ?? reference)),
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
    for (const reference of references) if (reference.previewUrl.startsWith('blob:')) URL.revokeObjectURL(reference.previewUrl);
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

  // ---------------------------------------------------------------------------------------------------
  // View

  const failedCount = slots.filter((slot) => slot.state === 'failed').length;
  const agentOptions: { value: string; label: string }[] =
    boundAgents.length === 0
      ? [{ value: DEFAULT_AGENT_SELECTION, label: '请先绑定 Agent' }]
      : [
          { value: DEFAULT_AGENT_SELECTION, label: defaultAgent?.name ?? boundAgents[0]?.name ?? '默认 Agent' },
          ...boundAgents.filter((item) => item.id !== defaultAgent?.id).map((item) => ({ value: item.id, label: item.name })),
        ];
  const briefStatus = optimized ? '将使用优化后的画面要求生成' : adopted ? '将使用已采纳画面要求生成' : '将使用原始营销需求生成';

  return (
    <div className="marketing-image-tool" data-testid="marketing-image-tool">
      <div className="status-strip">
        {chips.map((chip) => (
          <span key={chip.label} className={`chip ${chip.severity}`} title={chip.detail} data-severity={chip.severity}>
            <strong>{chip.label}</strong> {chip.detail}
          </span>
        ))}
      </div>

      <div className={mode === 'image' ? 'marketing-columns' : 'marketing-columns single'}>
        <section className="panel">
          <h3>营销需求</h3>
          <p className="muted">选择发布平台，填写卖点与画面要求。</p>
          <div className="segmented">
            <button type="button" className={mode === 'text' ? 'selected' : ''} title="只用营销需求和生成要求出图" onClick={() => changeMode('text')}>
              文生图
            </button>
            <button type="button" className={mode === 'image' ? 'selected' : ''} title="结合参考图生成平台营销素材" onClick={() => changeMode('image')}>
              图生图
            </button>
          </div>
          <div className="field-grid">
            <label>
              平台
              <select data-testid="marketing-platform" title={platform.tone} value={platformId} onChange={(event) => changePlatform(event.target.value as MarketingPlatformId)}>
                {MARKETING_PLATFORMS.map((item) => (
                  <option key={item.id} value={item.id}>
                    {item.label}
                  </option>
                ))}
              </select>
            </label>
            <label>
              语言
              <select value={language} onChange={(event) => changeParam('marketing_image.language_changed', '营销生图语言已切换', () => setLanguage(event.target.value))}>
                {MARKETING_LANGUAGES.map((item) => (
                  <option key={item} value={item}>
                    {item}
                  </option>
                ))}
              </select>
            </label>
            <label>
              尺寸比例
              <select data-testid="marketing-ratio" value={ratio} onChange={(event) => changeParam('marketing_image.ratio_changed', '营销生图尺寸比例已切换', () => setRatio(event.target.value))}>
                {RATIOS.map((item) => (
                  <option key={item} value={item}>
                    {item}
                  </option>
                ))}
              </select>
            </label>
            <label>
              清晰度
              <select value={resolution} onChange={(event) => changeParam('marketing_image.resolution_changed', '营销生图清晰度已切换', () => setResolution(event.target.value as Resolution))}>
                {RESOLUTIONS.map((item) => (
                  <option key={item} value={item}>
                    {item.toUpperCase()}
                  </option>
                ))}
              </select>
            </label>
            <label>
              生成数量
              <input
                data-testid="marketing-count"
                type="number"
                min={MIN_COUNT}
                max={MAX_COUNT}
                title={`支持 ${MIN_COUNT}-${MAX_COUNT} 张，实际请求按任务队列和 Provider 限流执行`}
                value={count}
                onChange={(event) => changeCount(event.target.value)}
              />
            </label>
            <label>
              营销 Agent
              <select title="仅显示已绑定到当前工具的图片或提示词 Agent" value={agentId} onChange={(event) => changeAgent(event.target.value)}>
                {agentOptions.map((item) => (
                  <option key={item.value} value={item.value}>
                    {item.label}
                  </option>
                ))}
              </select>
            </label>
          </div>
          <label className="brief-field">
            卖点与画面要求
            <textarea data-testid="marketing-brief" placeholder={purpose.placeholder} value={brief} onChange={(event) => editBrief(event.target.value)} />
          </label>

          <div className="assist-panel">
            <div className="assist-actions">
              <button type="button" onClick={() => void optimize()} disabled={optimizing}>
                {optimizing ? '优化中...' : '智能优化'}
              </button>
              <button type="button" title={optimized ? '写入画面要求草稿，后续可继续编辑' : '请先点击智能优化'} disabled={!optimized} onClick={adopt}>
                写入草稿
              </button>
              <span className="muted">{briefStatus}</span>
            </div>
            <p className="assist-text" data-testid="marketing-optimized">
              {optimized?.text ?? '根据当前平台、语言和营销需求，优化成更清晰的画面要求。'}
            </p>
          </div>

          <div className="scenario-card">
            <strong>{scenario.label}</strong>
            <p className="muted">{scenario.layout}</p>
            <p className="muted">{scenario.textRole}</p>
          </div>

          <div className="actions">
            <button type="button" title="清空当前营销生图参数、参考图和结果" onClick={clearAll}>
              清空
            </button>
            <button type="button" className="primary" data-testid="marketing-generate" title={reason ?? '提交营销生图任务'} disabled={running || reason !== undefined} onClick={() => void generate()}>
              {running ? '生成中...' : '生成图片'}
            </button>
          </div>
        </section>

        {mode === 'image' && (
          <section className="panel">
            <h3>参考图</h3>
            <p className="muted">图生图会优先保持参考图里的商品主体和视觉要素。</p>
            <button type="button" title={references.length >= MAX_REFERENCES ? `最多导入 ${MAX_REFERENCES} 张参考图` : '从本地画廊选择可复用图片素材'} disabled={references.length >= MAX_REFERENCES} onClick={openGallery}>
              从画廊
            </button>
            <input ref={fileInput} type="file" accept={ACCEPTED_TYPES} multiple hidden onChange={onPick} data-testid="marketing-file-input" />
            {references.length === 0 ? (
              <div className="drop-zone" role="button" tabIndex={0} onClick={() => fileInput.current?.click()} onDragOver={(event) => event.preventDefault()} onDrop={onDrop}>
                <strong>上传参考图或商品图</strong>
                <span className="muted">支持 JPEG / PNG / WebP / GIF，最多 {MAX_REFERENCES} 张。</span>
              </div>
            ) : (
              <div className="reference-grid" onDragOver={(event) => event.preventDefault()} onDrop={onDrop}>
                {references.map((reference) => (
                  <div key={reference.id} className="reference-tile" data-testid="marketing-reference">
                    {reference.previewUrl && (hasRealLocalPath(reference) || reference.file) ? (
                      <img src={reference.previewUrl} alt={reference.name} onClick={() => previewReference(reference)} />
                    ) : (
                      <button type="button" className="reference-missing" onClick={() => previewReference(reference)}>
                        {reference.name}
                      </button>
                    )}
                    <button type="button" className="remove" title="移除参考图" aria-label="移除参考图" onClick={() => removeReference(reference.id)}>
                      ×
                    </button>
                  </div>
                ))}
                {references.length < MAX_REFERENCES && (
                  <button type="button" className="reference-more" title={`继续上传，最多 ${MAX_REFERENCES} 张`} onClick={() => fileInput.current?.click()}>
                    继续上传
                  </button>
                )}
              </div>
            )}
          </section>
        )}
      </div>

      <section className="panel">
        <div className="panel-head">
          <h3>生成结果</h3>
          <button type="button" title={failedCount > 0 ? '把失败槽位恢复为空状态，便于重新提交' : '当前没有失败结果可重置'} onClick={resetFailed}>
            重置失败
          </button>
        </div>
        <p className="muted" data-testid="tool-notice">
          {notice || '结果会写入任务记录和本地画廊，可继续作为其它图片工具参考图。'}
        </p>
        <div className="result-grid">
          {slots.map((slot) => (
            <div
              key={slot.id}
              className={`result-slot ${slot.state}`}
              data-testid="marketing-slot"
              data-state={slot.state}
              title={
                slot.state === 'ready'
                  ? '点击预览生成结果'
                  : slot.state === 'running'
                    ? '当前图片正在生成，完成后可预览'
                    : slot.state === 'failed'
                      ? slot.errorSummary || '当前图片生成失败，请查看系统日志'
                      : '暂无生成结果，提交任务后会显示在这里'
              }
            >
              {slot.state === 'ready' && slot.sourceUrl ? (
                <button
                  type="button"
                  className="slot-picture"
                  onClick={() => {
                    openResultPreview(slot.id);
                    log('marketing_image.result_preview_opened', '营销生图结果预览已打开');
                  }}
                >
                  <img src={slot.sourceUrl} alt={slot.title} />
                  <span>{slot.title} 预览</span>
                </button>
              ) : (
                <span>{slot.state === 'running' ? '生成中' : slot.state === 'failed' ? '失败' : slot.title}</span>
              )}
              {slot.state === 'failed' && slot.errorSummary && <small className="slot-error">{slot.errorSummary}</small>}
            </div>
          ))}
        </div>
      </section>

      <section className="panel">
        <div className="panel-head">
          <h3>发布配文</h3>
          <div>
            <button type="button" onClick={() => void makeCaption()} disabled={captioning}>
              {captioning ? '生成中...' : '生成配文'}
            </button>
            <button type="button" title={caption ? '复制发布配文' : '请先生成发布配文'} disabled={!caption} onClick={() => void copyCaption()}>
              复制
            </button>
          </div>
        </div>
        <p className="caption-text" data-testid="marketing-caption">
          {caption || '点击生成配文后，会根据当前平台、语言和营销需求生成可复制发布的文案。'}
        </p>
      </section>

      {galleryOpen && (
        <GalleryPickerDialog
          title="从画廊选择营销生图参考图"
          max={Math.max(1, MAX_REFERENCES - references.length)}
          loader={() => context.loadGalleryAssets({ limit: 200 })}
          onImport={importGallery}
          onCancel={() => setGalleryOpen(false)}
        />
      )}

      {preview && <MarketingPreviewDialog pictures={preview.pictures} index={preview.index} onMove={movePreview} onClose={closePreview} />}
    </div>
  );
}
