// The image-set tool: product photos and facts in, a planned set of listing pictures out. Planning, the
// run and the records are the engine modules beside this file; this view holds the state and shows it.
// Model and provider text is always rendered as text.
import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { normalizeAppError } from '../../core/errors';
import { optimizeImageSetPlan } from '../../providers/providerClient';
import { createProviderErrorLogEntry, createToolLogEntry, pickProviderRoute, routeModel } from '../../providers/routing';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import type { AssetRecord } from '../../runtime/records';
import { clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import { platformProfiles } from '../../core/platformProfiles';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { CONTENT_MODULES, MODULE_GROUPS, findVisualTemplate, type VisualTemplateId } from './catalogue';
import { LANGUAGES, RESOLUTIONS, acceptImageSetDraft, draftDocument, isUnusablePhoto } from './draft';
import { runImageSet } from './imageSetRun';
import { referenceFromGalleryAsset, takeInReferenceFile } from '../shared/intake';
import {
  RUNNING_STATUSES,
  START_REASON,
  addPhotos,
  addedPhotosNotice,
  buildSlots,
  elapsedText,
  imageGenerationReady,
  kindStatusText,
  photoKey,
  photoLimit,
  planSummary,
  runDisabledReason,
  runStatusLine,
  sizeOptions,
  slotLabel,
  type GenerationSlot,
} from './mainImageModel';
import { OUTPUT_KINDS, OUTPUT_KIND_INFO, newSuiteRunId, referenceLimits, type OutputKind } from '../shared/outputKinds';
import { prepareReferences, type ReferenceImage, type Resolution } from '../shared/pipeline';
import {
  PLAN_SOURCES,
  defaultRecipes,
  defaultSelection,
  defaultStoryboard,
  mergeRecipes,
  mergeStoryboard,
  rowsFromSelection,
  selectionForKindCount,
  sortSelection,
  type ConfigRow,
  type ImageRecipe,
  type PlanContentModule,
  type PlanSource,
  type StoryboardSlot,
} from './planning';
import { readPlanAnswer } from './planAnswer';
import { buildPlanRequest, planningSystemMessage, suiteStrategy, type SuiteStrategy } from './planRequest';
import { applyExecutionText, recipeExecutionText } from './prompts';
import { SLOT_STATUS_LABELS, SUITE_TOOL_ID, SUITE_TOOL_NAME, SlotCancellation } from './suiteRun';
import './mainImageTool.css';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';
import { PreviewDialog } from '../shared/PreviewDialog';

const DRAFT = toolDraftConfigs['main-image'];
/** Milliseconds for durations logged by event handlers. */
const elapsedClock = (): number => Date.now();
const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';

interface PlanState {
  planText: string;
  strategy: SuiteStrategy | null;
  contentModules: PlanContentModule[];
  storyboard: StoryboardSlot[];
  recipes: ImageRecipe[];
  source: PlanSource;
}

function localPlan(selection: readonly string[], rows: readonly ConfigRow[]): PlanState {
  return { planText: '', strategy: null, contentModules: [], storyboard: defaultStoryboard(rows), recipes: defaultRecipes(selection, rows), source: 'local_default' };
}

export function MainImageTool({ context }: ToolViewProps) {
  const restored = useMemo(() => readToolDraft(DRAFT, acceptImageSetDraft).draft, []);
  const platform = context.platform;
  const [language, setLanguage] = useState(restored?.language ?? LANGUAGES[0]);
  const [resolution, setResolution] = useState<Resolution>(restored?.resolution ?? '1k');
  const [template, setTemplate] = useState<VisualTemplateId>(restored?.template ?? 'none');
  const [productName, setProductName] = useState(restored?.productName ?? '');
  const [brandName, setBrandName] = useState(restored?.brandName ?? '');
  const [productBrief, setProductBrief] = useState(restored?.productBrief ?? '');
  const [photos, setPhotos] = useState<ReferenceImage[]>(restored?.productImages ?? []);
  const [selection, setSelection] = useState<string[]>(restored?.selectedModuleIds ?? defaultSelection());
  const [rows, setRows] = useState<ConfigRow[]>(restored?.rows ?? rowsFromSelection(defaultSelection(), [], platform.id));
  const [plan, setPlan] = useState<PlanState>(() =>
    restored
      ? { planText: restored.generationPlanText, strategy: restored.suiteStrategy, contentModules: restored.contentModules, storyboard: restored.storyboard, recipes: restored.imageRecipes, source: restored.planSource }
      : localPlan(defaultSelection(), rowsFromSelection(defaultSelection(), [], platform.id)),
  );
  const [slots, setSlots] = useState<GenerationSlot[]>(() => buildSlots(restored?.rows ?? rowsFromSelection(defaultSelection(), [], platform.id), []));
  const [notice, setNotice] = useState(() => (restored?.productImages.some(isUnusablePhoto) ? '已恢复上次填写内容；Web 端图片需重新选择后才能继续生成。' : ''));
  const [planning, setPlanning] = useState(false);
  const [running, setRunning] = useState(false);
  const [strategyOpen, setStrategyOpen] = useState(false);
  const [galleryOpen, setGalleryOpen] = useState(false);
  const [preview, setPreview] = useState<number | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const cancellation = useRef(new SlotCancellation());
  const [clock, setClock] = useState(() => elapsedClock());
  const port = context.host.images;

  // The draft names a platform: the shell follows it once, on opening.
  useEffect(() => {
    if (restored?.platformId && restored.platformId !== context.platform.id) context.setPlatformId(restored.platformId);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const routing = useToolRouting(context, context.platform.id);
  const imageRoute = useMemo(() => pickProviderRoute(routing, 'image'), [routing]);
  const imageProvider = imageRoute?.provider ?? context.provider;
  const imageModel = imageRoute?.model ?? (context.provider ? (routeModel(context.provider, 'image') ?? '') : '');
  const textRoute = useMemo(() => pickProviderRoute(routing, 'llm'), [routing]);
  const keyReady = imageProvider ? context.resolveProviderKeyReady(imageProvider.id) : false;
  const ready = imageGenerationReady(imageProvider, imageModel, keyReady);
  const limit = photoLimit(imageProvider?.id ?? '', imageModel);
  const resolvedAgent = useMemo(() => resolveToolAgent(SUITE_TOOL_ID, DEFAULT_AGENT_SELECTION, context.preferences), [context.preferences]);
  const agent = resolvedAgent.agent && (resolvedAgent.agent.kind === 'prompt' || resolvedAgent.agent.kind === 'image') ? resolvedAgent.agent : null;
  const agentLabel = agent ? `Agent 中心 · ${agent.name}` : '系统默认套图策略';
  const ownedRoots = useOwnedRoots(context);
  const templateInfo = findVisualTemplate(template);
  // Intake refuses anything over 20 MB, so a larger model limit is never offered.
  const sizeLimitMb = Math.min(20, referenceLimits(imageProvider?.id ?? '', imageModel).maxImageSizeMb);

  // Every change of the stored members writes the draft again.
  useEffect(() => {
    writeToolDraft(
      DRAFT,
      draftDocument({
        platformId: platform.id,
        providerId: context.selectedProviderId,
        agentId: agent?.id ?? '',
        template,
        language,
        resolution,
        productName,
        brandName,
        productBrief,
        productImages: photos,
        rows,
        selectedModuleIds: selection,
        generationPlanText: plan.planText,
        suiteStrategy: plan.strategy,
        contentModules: plan.contentModules,
        storyboard: plan.storyboard,
        imageRecipes: plan.recipes,
        planSource: plan.source,
      }),
    );
  }, [platform.id, context.selectedProviderId, agent?.id, template, language, resolution, productName, brandName, productBrief, photos, rows, selection, plan]);

  const log = useCallback(
    (event: string, message: string, level: 'info' | 'warning' | 'error' = 'info', metadata: Record<string, unknown> = {}) =>
      context.log([
        createToolLogEntry({
          toolId: SUITE_TOOL_ID,
          toolName: SUITE_TOOL_NAME,
          level,
          event,
          message,
          source: 'MainImageTool',
          providerId: imageProvider?.id,
          platformId: platform.id,
          metadata: { productName, agentId: agent?.id, agentName: agent?.name ?? '未绑定 Agent', productImageCount: photos.length, ...metadata },
        }),
      ]),
    [context, imageProvider?.id, platform.id, productName, agent, photos.length],
  );

  // ---------------------------------------------------------------------------------------------------
  // Photos

  const handleFiles = async (files: File[]) => {
    if (photos.length >= limit) {
      setNotice(`当前模型最多上传 ${limit} 张图片，请先删除部分图片。`);
      log('image_suite.reference_upload_blocked', '商品主体图上传被阻止，已达到数量上限', 'warning');
      return;
    }
    const images = files.filter((file) => file.type === '' || file.type.startsWith('image/'));
    const skipped = files.filter((file) => !images.includes(file));
    if (images.length === 0) {
      setNotice(skipped.map((file) => `已跳过非图片文件：${file.name}`).join(' '));
      log('image_suite.reference_upload_skipped', '商品主体图上传未发现可用图片文件', 'warning');
      return;
    }
    const present = new Set(photos.map(photoKey));
    const fresh = images.filter((file) => !present.has(photoKey({ name: file.name, size: file.size, mime: file.type })));
    const duplicates = images.length - fresh.length;
    if (fresh.length === 0) {
      setNotice('图片已存在，未重复添加。');
      log('image_suite.reference_upload_skipped', '商品主体图上传全部为重复图片', 'warning');
      return;
    }
    const room = Math.max(0, limit - photos.length);
    const taken: ReferenceImage[] = [];
    for (const file of fresh.slice(0, room)) {
      try {
        const result = await takeInReferenceFile(port, file);
        if (!result.ok) {
          setNotice(result.message);
          continue;
        }
        taken.push({ ...result.reference, previewUrl: URL.createObjectURL(file) });
      } catch (error) {
        const message = normalizeAppError(error, { category: 'storage', fallbackMessage: '图片读取失败。' }).userMessage;
        setNotice(message);
        context.log([createToolLogEntry({ toolId: SUITE_TOOL_ID, toolName: SUITE_TOOL_NAME, level: 'error', category: 'storage', event: 'image_suite.reference_failed', message, source: 'MainImageTool.handleFiles' })]);
        return;
      }
    }
    if (taken.length === 0) return;
    const merged = addPhotos(photos, taken, limit);
    const truncated = fresh.length - Math.min(fresh.length, room);
    setPhotos(merged.photos);
    setNotice(addedPhotosNotice(merged.added, duplicates, truncated));
    log('image_suite.reference_uploaded', '图片已添加到电商套图生成', 'info', {
      acceptedCount: merged.added,
      duplicateCount: duplicates,
      truncatedCount: truncated,
      nonImageCount: skipped.length,
      fileNames: taken.map((photo) => photo.name),
    });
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
  const openChooser = () => {
    if (photos.length >= limit) {
      setNotice(`商品主体图最多 ${limit} 张，请先删除部分图片。`);
      log('image_suite.reference_picker_blocked', '商品主体图选择器未打开，已达到数量上限', 'warning');
      return;
    }
    log('image_suite.reference_picker_opened', '商品主体图选择器已打开');
    fileInput.current?.click();
  };
  const openGallery = () => {
    if (photos.length >= limit) {
      setNotice(`商品主体图最多 ${limit} 张，请先删除部分图片。`);
      log('image_suite.gallery_picker_blocked', '画廊商品主体图选择器未打开，已达到数量上限', 'warning');
      return;
    }
    log('image_suite.gallery_picker_opened', '画廊商品主体图选择器已打开');
    setGalleryOpen(true);
  };
  const importGallery = (assets: AssetRecord[]) => {
    setGalleryOpen(false);
    const merged = addPhotos(photos, assets.map((asset) => referenceFromGalleryAsset(asset)), limit);
    if (merged.added === 0) {
      setNotice('选择的画廊素材已存在，未重复导入。');
      log('image_suite.gallery_import_skipped', '画廊商品主体图未导入，选择项已存在', 'warning');
      return;
    }
    setPhotos(merged.photos);
    setNotice(`已从画廊导入 ${merged.added} 张商品主体图。`);
    context.log([
      createToolLogEntry({
        toolId: SUITE_TOOL_ID,
        toolName: SUITE_TOOL_NAME,
        event: 'gallery.asset.imported_to_tool',
        message: '已从画廊导入素材到电商套图生成',
        source: 'MainImageTool.importGalleryAssets',
        metadata: { role: 'product', assetIds: assets.map((asset) => asset.id), importedCount: merged.added },
      }),
    ]);
  };
  const removePhoto = (id: string) => {
    const removed = photos.find((photo) => photo.id === id);
    if (removed?.previewUrl.startsWith('blob:')) URL.revokeObjectURL(removed.previewUrl);
    setPhotos(photos.filter((photo) => photo.id !== id));
    log('image_suite.reference_removed', '商品主体图已从电商套图生成移除');
  };

  // ---------------------------------------------------------------------------------------------------
  // Plan

  const applyRows = (nextSelection: string[], nextRows: ConfigRow[], resetPlan: boolean) => {
    setSelection(nextSelection);
    setRows(nextRows);
    setSlots((current) => buildSlots(nextRows, current));
    setPlan((current) =>
      resetPlan
        ? localPlan(nextSelection, nextRows)
        : {
            ...current,
            source: 'local_default',
            storyboard: mergeStoryboard(defaultStoryboard(nextRows, current.contentModules), current.storyboard),
            recipes: mergeRecipes(defaultRecipes(nextSelection, nextRows), current.recipes),
          },
    );
  };

  const setKindCount = (kind: OutputKind, value: number) => {
    const count = Math.min(12, Math.max(0, Math.round(Number.isFinite(value) ? value : 0)));
    const nextSelection = selectionForKindCount(selection, kind, count);
    const nextRows = rowsFromSelection(nextSelection, rows, platform.id).map((row) => (row.outputType === kind ? { ...row, count } : row));
    applyRows(nextSelection, nextRows, false);
    setNotice(`已同步${OUTPUT_KIND_INFO[kind].label}数量和包含模块：${count} 张。请重新智能优化后生成。`);
    log('image_suite.config_count_updated', '电商套图配置数量已同步到包含模块', 'info', { outputType: kind, count });
  };

  const toggleModule = (id: string) => {
    const nextSelection = sortSelection(selection.includes(id) ? selection.filter((item) => item !== id) : [...selection, id]);
    applyRows(nextSelection, rowsFromSelection(nextSelection, rows, platform.id), true);
    setNotice(nextSelection.length === 0 ? '请至少选择一个包含模块。' : `已更新包含模块：${nextSelection.length} 个。请重新智能优化后生成。`);
    log('image_suite.modules_updated', '电商套图包含模块已更新', 'info', { selectedModuleIds: nextSelection });
  };

  const optimize = async () => {
    if (!textRoute) {
      setNotice('请在系统设置中完成文字模型和 API Key 配置。');
      log('image_suite.plan_optimize_blocked', 'AI 出图策略生成被阻止，文字模型 Provider 未就绪', 'warning');
      return;
    }
    setPlanning(true);
    setNotice('正在准备商品主体图 URL 并生成 AI 出图策略...');
    const runId = newSuiteRunId();
    const started = elapsedClock();
    log('image_suite.plan_optimize_started', 'AI 出图策略生成已开始', 'info', { runId, providerName: textRoute.provider.name, textModel: textRoute.model });
    try {
      let references = photos;
      if (imageProvider && photos.length > 0) {
        references = (await prepareReferences(port, imageProvider, photos, { ownedRoots })).references;
        setPhotos(references);
      }
      const request = buildPlanRequest({ productName, brandName, productBrief, language, platform, template: templateInfo, rows, selection, references });
      const answer = await optimizeImageSetPlan(textRoute.provider, request, planningSystemMessage(agent));
      const read = readPlanAnswer(answer, { selection, rows, productName });
      setPlan({
        planText: read.readablePlan,
        strategy: suiteStrategy({ productName, productBrief, platform, readablePlan: read.readablePlan }),
        contentModules: read.contentModules,
        storyboard: read.storyboard,
        recipes: read.recipes,
        source: read.source,
      });
      setStrategyOpen(true);
      setNotice(PLAN_SOURCES[read.source].notice);
      log('image_suite.plan_optimized', '电商套图 recipe 结构生成完成', 'info', {
        durationMs: elapsedClock() - started,
        moduleCount: read.contentModules.length,
        storyboardCount: read.storyboard.length,
        recipeCount: read.recipes.length,
        planSource: read.source,
        planSourceLabel: PLAN_SOURCES[read.source].label,
      });
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : '出图策略生成失败。';
      setNotice(message);
      context.log([
        createProviderErrorLogEntry({ toolId: SUITE_TOOL_ID, toolName: SUITE_TOOL_NAME, event: 'image_suite.plan_optimize_failed', message: '出图策略生成失败', error, source: 'MainImageTool.optimizePrompt' }),
      ]);
    } finally {
      setPlanning(false);
    }
  };

  const editRecipe = (id: string, change: (recipe: ImageRecipe) => ImageRecipe) =>
    setPlan((current) => ({ ...current, recipes: current.recipes.map((recipe) => (recipe.id === id ? change(recipe) : recipe)) }));

  // ---------------------------------------------------------------------------------------------------
  // Run

  const unusable = photos.some(isUnusablePhoto);
  const reason = runDisabledReason({ imageReady: ready, model: imageModel, photos, unusablePhoto: unusable, limit, productName, selectionCount: selection.length, recipes: plan.recipes });
  const total = rows.reduce((sum, row) => sum + row.count, 0);
  const canRun = reason === START_REASON && total > 0 && !running;

  const run = async (targetType: OutputKind | 'all') => {
    if (reason !== START_REASON || running) {
      setNotice(reason);
      log('image_suite.submit_blocked', '电商套图生成提交被阻止', 'warning', { targetType, disabledReason: reason });
      return;
    }
    if (!imageProvider) return;
    setRunning(true);
    const startedAt = elapsedClock();
    setClock(startedAt);
    cancellation.current = new SlotCancellation();
    try {
      await runImageSet({
        store: context,
        port,
        routing,
        provider: imageProvider,
        model: imageModel,
        runId: newSuiteRunId(),
        targetType,
        slots,
        rows,
        recipes: plan.recipes,
        storyboard: plan.storyboard,
        productName,
        brandName,
        productBrief,
        language,
        resolution,
        platform,
        template: templateInfo,
        references: photos,
        ownedRoots,
        agentTrace: {
          selectedAgentId: DEFAULT_AGENT_SELECTION,
          defaultAgentId: resolvedAgent.defaultAgent?.id,
          selectedAgentName: agent?.name,
          availableAgentCount: resolvedAgent.agents.length,
          agentMissingReason: resolvedAgent.missingReason,
          agentConstraintSource: agent ? 'agent_center' : 'system_default',
          agentResolvedFromFallback: true,
        },
        cancellation: cancellation.current,
        onSlot: (slotId, patch) =>
          setSlots((current) => current.map((slot) => (slot.id === slotId ? { ...slot, ...patch, ...(patch.status === 'uploading' ? { startedAt, asset: undefined, errorSummary: undefined, providerTaskId: undefined } : {}) } : slot))),
        onNotice: setNotice,
        onReferences: (references) => setPhotos((current) => current.map((photo) => references.find((item) => item.id === photo.id) ?? photo)),
      });
    } finally {
      setRunning(false);
    }
  };

  // Running pictures show their time so far; the clock only ticks while something runs.
  const anyRunning = slots.some((slot) => RUNNING_STATUSES.has(slot.status));
  useEffect(() => {
    if (!anyRunning) return undefined;
    const timer = setInterval(() => setClock(elapsedClock()), 1000);
    return () => clearInterval(timer);
  }, [anyRunning]);

  const cancelSlot = (slotId: string) => {
    if (cancellation.current.cancel(slotId)) log('image_suite.slot_cancelled', `${slotLabel(slots.find((slot) => slot.id === slotId) ?? { outputType: 'main', index: 0 })} 已取消`, 'warning', { slotId });
  };

  const clearResults = () => {
    setSlots(buildSlots(rows, []));
    setNotice('生成结果已清空。');
    log('image_suite.results_cleared', '电商套图生成结果已清空');
  };
  const resetConfig = () => {
    const nextSelection = defaultSelection();
    const nextRows = rowsFromSelection(nextSelection, [], platform.id);
    setTemplate('none');
    setLanguage(LANGUAGES[0]);
    setResolution('1k');
    setSelection(nextSelection);
    setRows(nextRows);
    setSlots(buildSlots(nextRows, []));
    setPlan(localPlan(nextSelection, nextRows));
    setNotice('套图配置已重置，产品信息、图片、Agent 和平台已保留。');
    log('image_suite.config_reset', '电商套图生成配置已重置');
  };
  const clearAll = () => {
    resetConfig();
    for (const photo of photos) if (photo.previewUrl.startsWith('blob:')) URL.revokeObjectURL(photo.previewUrl);
    setProductName('');
    setBrandName('');
    setProductBrief('');
    setPhotos([]);
    setPreview(null);
    clearToolDraft(DRAFT);
    setNotice('已清空产品信息、图片、出图策略、配置和本地草稿。');
    log('image_suite.cleared', '电商套图生成全部内容已清空');
  };

  // ---------------------------------------------------------------------------------------------------
  // View

  const shownSlots = slots.filter((slot) => !(slot.status === 'succeeded' && !slot.asset));
  const previewAssets = shownSlots.filter((slot) => slot.asset).map((slot) => slot.asset as AssetRecord);
  const runningKinds = new Set(slots.filter((slot) => RUNNING_STATUSES.has(slot.status)).map((slot) => slot.outputType));
  const chips: [string, string, boolean][] = [
    ['系统配置', ready ? '图片生成配置已就绪' : '请在系统设置中完成图片模型和 API Key 配置', ready],
    ['平台', platform.name, true],
    ['商品主体图', unusable ? 'Web 端需重新选择图片' : photos.length > 0 ? `${photos.length} 张` : '至少上传 1 张', photos.length > 0 && !unusable],
    ['图片上限', `${photos.length}/${limit} 张`, photos.length <= limit],
    ['策略约束', agentLabel, true],
    ['产品名称', productName.trim() || '未填写', productName.trim() !== ''],
    ['包含模块', selection.length > 0 ? `${selection.length} 个` : '至少选择 1 个', selection.length > 0],
    ['AI 出图策略', plan.recipes.length > 0 ? '已生成' : '请先点击智能优化', plan.recipes.length > 0],
    ['生成数量', `${total} 张`, total > 0],
  ];

  return (
    <div className="main-image-tool" data-testid="main-image-tool">
      <div className="toolbar-row">
        <label>
          平台
          <select title="选择当前套图适配平台" value={platform.id} onChange={(event) => {
            context.setPlatformId(event.target.value);
            setRows((current) => current.map((row) => ({ ...row, size: row.outputType === 'detail' && ['抖音电商', '快手电商', 'tiktok-shop'].includes(event.target.value) ? '9:16' : row.outputType === 'detail' ? '3:4' : '1:1' })));
            log('image_suite.platform_selected', '电商套图生成平台已切换', 'info', { nextPlatformId: event.target.value, nextPlatformName: platformProfiles.find((item) => item.id === event.target.value)?.name });
          }}>
            {platformProfiles.map((item) => (
              <option key={item.id} value={item.id}>
                {item.name}
              </option>
            ))}
          </select>
        </label>
        <label>
          语言地区
          <select value={language} onChange={(event) => setLanguage(event.target.value)}>
            {LANGUAGES.map((item) => (
              <option key={item}>{item}</option>
            ))}
          </select>
        </label>
        <label>
          分辨率
          <select value={resolution} onChange={(event) => setResolution(event.target.value as Resolution)}>
            {RESOLUTIONS.map((item) => (
              <option key={item}>{item}</option>
            ))}
          </select>
        </label>
      </div>

      <div className="status-banner" data-testid="run-status">
        <span>{runStatusLine({ planning, running, slots })}</span>
        <span className="muted">{context.sandbox ? `沙盒实例 ${context.sandbox.instanceId.slice(-6)}` : '独立工具窗口'}</span>
      </div>
      {notice !== '' && (
        <p className="notice-text main-image-notice" role="status" data-testid="tool-notice">
          {notice}
        </p>
      )}

      <div className="tag-row readiness">
        {chips.map(([label, detail, ok]) => (
          <span key={label} className={`tag ${ok ? 'tag-ok' : 'tag-warn'}`}>
            {label}：{detail}
          </span>
        ))}
      </div>

      <section className="panel">
        <div className="panel-header">
          <h3>产品信息</h3>
          <button type="button" onClick={openGallery} disabled={photos.length >= limit} title={photos.length >= limit ? '图片数量已达上限' : '从本地画廊选择商品主体图'}>
            从画廊
          </button>
        </div>
        <p className="muted">商品主体图用于锁定产品外观、颜色、材质、包装和标识。</p>
        <input ref={fileInput} type="file" accept={ACCEPTED_TYPES} multiple hidden onChange={onPick} data-testid="photo-input" />
        <div className="drop-zone" onDragOver={(event) => event.preventDefault()} onDrop={onDrop} onClick={photos.length === 0 ? openChooser : undefined}>
          {photos.length === 0 ? (
            <>
              <strong>上传商品主体图</strong>
              <span className="muted">必选，最多 {limit} 张，单张不超过 {sizeLimitMb}MB。</span>
            </>
          ) : (
            <div className="photo-grid">
              {photos.map((photo) => (
                <figure key={photo.id} className="photo-tile">
                  <img src={photo.previewUrl} alt={photo.name} />
                  <button type="button" aria-label="移除" onClick={(event) => {
                    event.stopPropagation();
                    removePhoto(photo.id);
                  }}>
                    ×
                  </button>
                </figure>
              ))}
              {photos.length < limit && (
                <button type="button" className="photo-tile" onClick={openChooser}>
                  继续上传
                </button>
              )}
            </div>
          )}
        </div>
        <label>
          产品名称
          <input value={productName} placeholder="请输入产品名称" onChange={(event) => setProductName(event.target.value)} data-testid="product-name" />
        </label>
        <label>
          产品说明与生成要求
          <textarea
            value={productBrief}
            maxLength={1600}
            placeholder="请写商品卖点、材质/规格、颜色/SKU、目标人群、使用场景、想要的画面风格和禁止事项。例如：夏季防晒衣，白色/黑色两色，轻薄透气，适合通勤骑行，画面要清爽高级，不要夸大功效。"
            onChange={(event) => setProductBrief(event.target.value)}
          />
        </label>
      </section>

      <section className="panel">
        <div className="panel-header">
          <h3>AI 出图策略</h3>
          <button type="button" onClick={() => setStrategyOpen(true)}>选择模块</button>
          <button type="button" onClick={() => setStrategyOpen(true)}>查看策略</button>
        </div>
        <p className="muted">先选择模块，再用智能优化生成每张图使用的电商 recipe。</p>
        <div className="tag-row">
          <span className="tag">{selection.length > 0 ? `${selection.length} 个模块` : '未选模块'}</span>
          <span className="tag">{plan.recipes.length > 0 ? `${plan.recipes.length} 张 recipe` : '待生成 recipe'}</span>
          <span className="tag">{PLAN_SOURCES[plan.source].label}</span>
        </div>
        <p className="muted">{plan.recipes.length > 0 ? '模块选择决定套图结构；Recipe 是每张图的具体生成策略。' : planSummary(plan.planText, templateInfo.label)}</p>
      </section>

      <section className="panel">
        <h3>套图配置</h3>
        <table className="config-table">
          <thead>
            <tr>
              <th>类型</th>
              <th>数量</th>
              <th>尺寸</th>
              <th>状态</th>
              <th>操作</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const kindSlots = slots.filter((slot) => slot.outputType === row.outputType);
              return (
                <tr key={row.outputType}>
                  <td>{OUTPUT_KIND_INFO[row.outputType].label}</td>
                  <td>
                    <input type="number" min={0} max={12} value={row.count} disabled={running} onChange={(event) => setKindCount(row.outputType, Number(event.target.value))} />
                  </td>
                  <td>
                    <select value={row.size} onChange={(event) => {
                      const nextRows = rows.map((item) => (item.outputType === row.outputType ? { ...item, size: event.target.value } : item));
                      setRows(nextRows);
                      setSlots((current) => buildSlots(nextRows, current));
                    }}>
                      {sizeOptions(platform.imageRatios).map((size) => (
                        <option key={size}>{size}</option>
                      ))}
                    </select>
                  </td>
                  <td>{kindStatusText(kindSlots, row.count)}</td>
                  <td>
                    <button type="button" disabled={!canRun || row.count === 0} onClick={() => void run(row.outputType)}>
                      {runningKinds.has(row.outputType) ? '生成中' : '单独生成'}
                    </button>
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
        <div className="toolbar-actions">
          <button type="button" disabled={running} title="仅恢复套图参数和生成占位，保留产品信息、图片、Agent、平台和 Provider。" onClick={resetConfig}>
            重置配置
          </button>
          <button type="button" disabled={running} title="清空产品信息、图片、出图策略、配置、预览和本地草稿。" onClick={clearAll}>
            清空全部
          </button>
          <button type="button" className="primary" disabled={!canRun} title={reason} onClick={() => void run('all')} data-testid="run-all">
            {running ? '生成中...' : '生成整套'}
          </button>
        </div>
      </section>

      <section className="panel">
        <div className="panel-header">
          <h3>生成结果</h3>
          <span className="muted">共 {total} 张，占位框会绑定本地任务和 Provider task id。</span>
          <label className="muted">
            <input type="checkbox" checked readOnly /> 自动刷新
          </label>
          <button type="button" onClick={clearResults} disabled={running}>
            清空结果
          </button>
        </div>
        {OUTPUT_KINDS.filter((kind) => shownSlots.some((slot) => slot.outputType === kind)).map((kind) => {
          const kindSlots = shownSlots.filter((slot) => slot.outputType === kind);
          const count = rows.find((row) => row.outputType === kind)?.count ?? 0;
          return (
            <div key={kind} className="slot-group">
              <h4>
                {OUTPUT_KIND_INFO[kind].label} {kindSlots.filter((slot) => slot.status === 'succeeded').length}/{count} · {kindStatusText(kindSlots, count)}
              </h4>
              <div className="slot-grid">
                {kindSlots.map((slot) => (
                  <div key={slot.id} className={`slot-card status-${slot.status}`} data-testid="slot-card" data-status={slot.status}>
                    <strong>{slotLabel(slot)}</strong>
                    {slot.asset ? (
                      <img src={slot.asset.uri} alt={slot.asset.title} onClick={() => {
                        setPreview(previewAssets.indexOf(slot.asset as AssetRecord));
                        log('image_suite.preview_opened', '电商套图生成图片预览已打开');
                      }} />
                    ) : (
                      <div className="slot-placeholder">
                        <div className="progress-bar">
                          <span style={{ width: `${slot.progress}%` }} />
                        </div>
                      </div>
                    )}
                    <span>
                      {SLOT_STATUS_LABELS[slot.status]} · {slot.progress}%
                    </span>
                    <span className="muted">{slot.size}</span>
                    <span className="muted" title={slot.providerTaskId ? `Provider task id: ${slot.providerTaskId}` : undefined}>
                      {slot.providerTaskId ? `task ${slot.providerTaskId}` : slotLabel(slot)}
                    </span>
                    {RUNNING_STATUSES.has(slot.status) && <span className="muted">{elapsedText(slot.startedAt, clock)}</span>}
                    {(slot.status === 'submitted' || slot.status === 'polling') && (
                      <button type="button" onClick={() => cancelSlot(slot.id)}>
                        取消
                      </button>
                    )}
                    {slot.errorSummary && <span className="task-failure">{slot.errorSummary}</span>}
                  </div>
                ))}
              </div>
            </div>
          );
        })}
      </section>

      {strategyOpen && (
        <div className="modal-backdrop">
          <div className="modal strategy-dialog" role="dialog" aria-label="AI 出图策略">
            <div className="modal-header">
              <h3>AI 出图策略</h3>
            </div>
            <p className="muted">{planSummary(plan.planText, templateInfo.label)}</p>
            <div className="tag-row">
              <span className="tag">{PLAN_SOURCES[plan.source].label}</span>
              <span className="tag">Provider：{textRoute?.provider.name ?? '未配置'}</span>
              <span className="tag">文字模型：{textRoute?.model ?? '未配置'}</span>
              <button
                type="button"
                disabled={planning || !textRoute || selection.length === 0}
                title={!textRoute ? '请在系统设置中完成文字模型和 API Key 配置' : selection.length === 0 ? '请至少选择一个模块' : '根据已选模块生成 AI 出图策略'}
                onClick={() => void optimize()}
              >
                {planning ? '优化中...' : '智能优化策略'}
              </button>
            </div>
            <div className="strategy-columns">
              <div>
                <h4>包含模块 {selection.length} 个</h4>
                {MODULE_GROUPS.map((group) => {
                  const modules = CONTENT_MODULES.filter((module) => module.group === group.id);
                  return (
                    <div key={group.id}>
                      <h5>
                        {group.title} {modules.filter((module) => selection.includes(module.id)).length}/{modules.length}
                      </h5>
                      <p className="muted">{group.description}</p>
                      <div className="tag-row">
                        {modules.map((module) => (
                          <button
                            key={module.id}
                            type="button"
                            className={selection.includes(module.id) ? 'tag selected' : 'tag'}
                            title={`${OUTPUT_KIND_INFO[module.outputType].label} · ${module.description}`}
                            onClick={() => toggleModule(module.id)}
                            disabled={running}
                          >
                            {module.label}
                          </button>
                        ))}
                      </div>
                    </div>
                  );
                })}
              </div>
              <div>
                <h4>Recipe 结构 {plan.recipes.length > 0 ? `${plan.recipes.length} 张` : '待生成'}</h4>
                {plan.recipes.length === 0 && <p className="empty-state">点击智能优化后，系统会生成每张图的电商 recipe。</p>}
                {OUTPUT_KINDS.filter((kind) => plan.recipes.some((recipe) => recipe.outputType === kind)).map((kind) => (
                  <div key={kind}>
                    <h5>
                      {OUTPUT_KIND_INFO[kind].label} {plan.recipes.filter((recipe) => recipe.outputType === kind).length} 张
                    </h5>
                    {plan.recipes
                      .filter((recipe) => recipe.outputType === kind)
                      .map((recipe) => (
                        <div key={recipe.id} className="recipe-card">
                          <span className="muted">{recipe.index + 1}</span>
                          <input aria-label="Recipe 标题" value={recipe.title} onChange={(event) => editRecipe(recipe.id, (current) => ({ ...current, title: event.target.value }))} />
                          <p className="muted">{recipe.businessGoal}</p>
                          <label>
                            画面执行方案
                            {/* Keyed by its text: a new plan replaces what is shown instead of being overwritten on blur. */}
                            <textarea
                              key={recipeExecutionText(recipe)}
                              defaultValue={recipeExecutionText(recipe)}
                              onBlur={(event) => {
                                if (event.target.value !== recipeExecutionText(recipe)) editRecipe(recipe.id, (current) => applyExecutionText(current, event.target.value));
                              }}
                            />
                          </label>
                        </div>
                      ))}
                  </div>
                ))}
              </div>
            </div>
            <div className="modal-actions">
              <button type="button" onClick={() => setStrategyOpen(false)}>
                关闭
              </button>
              <button type="button" className="primary" onClick={() => setStrategyOpen(false)}>
                保存策略
              </button>
            </div>
          </div>
        </div>
      )}

      {galleryOpen && (
        <GalleryPickerDialog
          title="从画廊选择商品主体图"
          max={Math.max(limit - photos.length, 1)}
          loader={() => context.loadGalleryAssets({ limit: 200 })}
          onImport={importGallery}
          onCancel={() => setGalleryOpen(false)}
        />
      )}

      {preview !== null && previewAssets[preview] && (
        <PreviewDialog
          pictures={previewAssets}
          index={preview}
          onMove={setPreview}
          onClose={() => setPreview(null)}
          label={(picture) => picture.title}
          showTitle={false}
          showPosition={false}
        />
      )}
    </div>
  );
}
