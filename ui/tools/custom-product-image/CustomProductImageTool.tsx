// The custom-product tool: a print flow (white-background front view, 4K upscale, scene pictures) and a
// basic flow (three customised views, optional pattern extraction, scene pictures from a chosen view).
// Each step is one task through customRun.ts; this view holds both flows' state and the draft.
import { useCallback, useEffect, useMemo, useRef, useState, type ChangeEvent, type DragEvent } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { normalizeAppError } from '../../core/errors';
import { optimizeCustomizationRequirement } from '../../providers/providerClient';
import { createProviderErrorLogEntry, createToolLogEntry, listProviderRoutes, pickProviderRoute } from '../../providers/routing';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import type { AssetRecord } from '../../runtime/records';
import { clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { referenceFromGalleryAsset, takeInReferenceFile } from '../shared/intake';
import { acceptCustomDraft, customDraftDocument, type KindReference } from './customDraft';
import {
  CUSTOMIZATION_TYPES,
  CUSTOM_PLATFORM_ID,
  CUSTOM_PROVIDERS,
  CUSTOM_TOOL_ID,
  CUSTOM_TOOL_NAME,
  REFERENCE_KIND_LABELS,
  customizationLabel,
  extensionSlot,
  patternSlot,
  print4kSlot,
  printPreviewSlot,
  requirementDocument,
  requirementSystemMessage,
  taskPrompt,
  viewSlots,
  type CustomMode,
  type CustomSlot,
  type CustomizationType,
  type ExtensionLabel,
  type ReferenceKind,
  type TaskType,
} from './customModel';
import { runCustomStep, type SourceResult } from './customRun';
import './customProductImageTool.css';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';

const DRAFT = toolDraftConfigs['custom-product-image'];
const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';
const PROVIDER_MISSING = '请在系统设置中完成图片模型和 API Key 配置';

const sourceOf = (slot: CustomSlot): SourceResult => ({ remoteUrl: slot.remoteUrl, filePath: slot.filePath, name: `${slot.title}.png` });

export function CustomProductImageTool({ context }: ToolViewProps) {
  const restored = useMemo(() => readToolDraft(DRAFT, acceptCustomDraft).draft, []);
  const [mode, setMode] = useState<CustomMode>(restored?.mode ?? 'print');
  const [references, setReferences] = useState<KindReference[]>(restored?.references ?? []);
  const [printName, setPrintName] = useState(restored?.printProductName ?? '');
  const [printPreview, setPrintPreview] = useState<CustomSlot>(restored?.printPreview ?? printPreviewSlot());
  const [printHighRes, setPrintHighRes] = useState<CustomSlot>(restored?.printHighRes ?? print4kSlot());
  const [printBackground, setPrintBackground] = useState<CustomSlot[]>(restored?.printBackgroundResults ?? []);
  const [printPeople, setPrintPeople] = useState<CustomSlot[]>(restored?.printPeopleResults ?? []);
  const [basicName, setBasicName] = useState(restored?.basicProductName ?? '');
  const [customizationType, setCustomizationType] = useState<CustomizationType>(restored?.customizationType ?? 'logo');
  const [requirement, setRequirement] = useState(restored?.requirement ?? '');
  const [beforeOptimize, setBeforeOptimize] = useState<string | null>(null);
  const [patternExtraction, setPatternExtraction] = useState<CustomSlot>(restored?.patternExtraction ?? patternSlot());
  const [basicResults, setBasicResults] = useState<CustomSlot[]>(restored?.basicResults ?? viewSlots());
  const [selectedId, setSelectedId] = useState(restored?.selectedResultId ?? '');
  const [background, setBackground] = useState<CustomSlot[]>(restored?.backgroundResults ?? []);
  const [people, setPeople] = useState<CustomSlot[]>(restored?.peopleResults ?? []);
  const [agentId, setAgentId] = useState(DEFAULT_AGENT_SELECTION);
  const [notice, setNotice] = useState('');
  const [optimizing, setOptimizing] = useState(false);
  const [busySteps, setBusySteps] = useState<Set<string>>(new Set());
  const [picker, setPicker] = useState<ReferenceKind | null>(null);
  const [preview, setPreview] = useState<{ uri: string; title: string } | null>(null);
  const uploadKind = useRef<ReferenceKind | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const port = context.host.images;
  const ownedRoots = useOwnedRoots(context);

  const routing = useToolRouting(context, CUSTOM_PLATFORM_ID);
  const imageRoute = useMemo(() => listProviderRoutes(routing, 'image').find((route) => CUSTOM_PROVIDERS.includes(route.provider.id)), [routing]);
  const textRoute = useMemo(() => pickProviderRoute(routing, 'llm'), [routing]);
  const resolved = useMemo(() => resolveToolAgent(CUSTOM_TOOL_ID, agentId, context.preferences), [agentId, context.preferences]);
  const agent = resolved.agent;
  const storageReady = context.storageInfo !== undefined;

  useEffect(() => {
    writeToolDraft(
      DRAFT,
      customDraftDocument({
        mode,
        references,
        printProductName: printName,
        printPreview,
        printHighRes,
        printBackgroundResults: printBackground,
        printPeopleResults: printPeople,
        basicProductName: basicName,
        customizationType,
        requirement,
        patternExtraction,
        basicResults,
        selectedResultId: selectedId,
        backgroundResults: background,
        peopleResults: people,
      }),
    );
  }, [mode, references, printName, printPreview, printHighRes, printBackground, printPeople, basicName, customizationType, requirement, patternExtraction, basicResults, selectedId, background, people]);

  const log = useCallback(
    (event: string, message: string, level: 'info' | 'warning' | 'error' = 'info', metadata: Record<string, unknown> = {}, category?: string) =>
      context.log([createToolLogEntry({ toolId: CUSTOM_TOOL_ID, toolName: CUSTOM_TOOL_NAME, level, category, event, message, source: 'CustomProductImageTool', providerId: imageRoute?.provider.id, platformId: CUSTOM_PLATFORM_ID, metadata: { mode, agentId: agent?.id, agentName: agent?.name, ...metadata } })]),
    [context, imageRoute?.provider.id, mode, agent],
  );

  const referenceOf = (kind: ReferenceKind) => references.find((reference) => reference.kind === kind);
  const setReference = (kind: ReferenceKind, reference: KindReference | undefined) => {
    const old = referenceOf(kind);
    if (old?.previewUrl.startsWith('blob:')) URL.revokeObjectURL(old.previewUrl);
    setReferences((current) => [...current.filter((item) => item.kind !== kind), ...(reference ? [reference] : [])]);
    // A new pattern picture makes the earlier extraction stale.
    if (kind === 'pattern') setPatternExtraction(patternSlot());
  };

  // ---------------------------------------------------------------------------------------------------
  // Pictures

  const onPick = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    const kind = uploadKind.current;
    if (kind) void handleFiles(kind, files);
  };
  // A drop on a field takes its files the same way the chooser does.
  const onDrop = (kind: ReferenceKind) => (event: DragEvent<HTMLElement>) => {
    event.preventDefault();
    void handleFiles(kind, Array.from(event.dataTransfer.files));
  };
  const handleFiles = async (kind: ReferenceKind, files: File[]) => {
    const file = files.find((item) => item.type === '' || item.type.startsWith('image/'));
    if (!file) {
      setNotice('仅支持上传图片文件。');
      log('custom_product_image.reference_upload_skipped', '上传文件中没有可用图片', 'warning');
      return;
    }
    try {
      const result = await takeInReferenceFile(port, file);
      if (!result.ok) {
        setNotice(result.message);
        return;
      }
      setReference(kind, { ...result.reference, kind, previewUrl: URL.createObjectURL(file) });
      setNotice(`${REFERENCE_KIND_LABELS[kind]}已更新。`);
      log('custom_product_image.reference_uploaded', '定制类产品生图参考图已更新', 'info', { kind });
    } catch (error) {
      const message = normalizeAppError(error, { category: 'storage', fallbackMessage: '图片读取失败。' }).userMessage;
      setNotice(message);
      context.log([createToolLogEntry({ toolId: CUSTOM_TOOL_ID, toolName: CUSTOM_TOOL_NAME, level: 'error', category: 'storage', event: 'custom_product_image.reference_failed', message, source: 'CustomProductImageTool.handleFiles' })]);
    }
  };
  const importGallery = (assets: AssetRecord[]) => {
    const kind = picker;
    setPicker(null);
    const asset = assets[0];
    if (!kind || !asset) return;
    setReference(kind, { ...referenceFromGalleryAsset(asset), kind });
    setNotice(`已从画廊导入${REFERENCE_KIND_LABELS[kind]}。`);
    context.log([createToolLogEntry({ toolId: CUSTOM_TOOL_ID, toolName: CUSTOM_TOOL_NAME, event: 'gallery.asset.imported_to_tool', message: '已从画廊导入素材到定制产品生图', source: 'CustomProductImageTool.importGalleryAssets', metadata: { kind, assetIds: [asset.id] } })]);
  };

  // ---------------------------------------------------------------------------------------------------
  // Steps

  const setSlotIn = (setter: (update: (slots: CustomSlot[]) => CustomSlot[]) => void) => (slotId: string, patch: Partial<CustomSlot>) => setter((current) => current.map((slot) => (slot.id === slotId ? { ...slot, ...patch } : slot)));
  const single = (setter: (update: (slot: CustomSlot) => CustomSlot) => void) => (_slotId: string, patch: Partial<CustomSlot>) => setter((slot) => ({ ...slot, ...patch }));

  const runStep = async (key: string, type: TaskType, options: { productName: string; summary: string; prompt: string; slots: CustomSlot[]; onePerTask?: boolean; references: KindReference[]; sources: SourceResult[]; onSlot: (slotId: string, patch: Partial<CustomSlot>) => void; success: string }) => {
    if (!imageRoute) {
      setNotice(PROVIDER_MISSING);
      return false;
    }
    setBusySteps((current) => new Set(current).add(key));
    try {
      const result = await runCustomStep({
        store: context,
        port,
        routing,
        provider: imageRoute.provider,
        model: imageRoute.model,
        ownedRoots,
        type,
        productName: options.productName,
        inputSummary: options.summary,
        prompt: options.prompt,
        slots: options.slots,
        onePerTask: options.onePerTask,
        references: options.references,
        sources: options.sources,
        onSlot: options.onSlot,
        onReferences: (uploaded) => setReferences((current) => current.map((reference) => (uploaded.find((item) => item.id === reference.id) as KindReference | undefined) ?? reference)),
      });
      setNotice(result.status === 'succeeded' ? options.success : (result.message ?? '定制品生图失败。'));
      return result.status === 'succeeded';
    } finally {
      setBusySteps((current) => {
        const next = new Set(current);
        next.delete(key);
        return next;
      });
    }
  };

  const blocked = (event: string, message: string, reason: string) => {
    setNotice(reason);
    log(event, message, 'warning', { disabledReason: reason });
  };

  const runPrintPreview = async () => {
    const product = referenceOf('print-product');
    const reason = !product ? '请先上传产品图片。' : printName.trim() === '' ? '请填写产品名称。' : !imageRoute ? PROVIDER_MISSING : '';
    if (reason || !product) return blocked('custom_product_image.print_preview_blocked', '白底预览生成被阻止', reason);
    const slot = printPreviewSlot();
    setPrintPreview(slot);
    setPrintHighRes(print4kSlot());
    setPrintBackground([]);
    setPrintPeople([]);
    await runStep('print_preview', 'print_preview', { productName: printName.trim(), summary: `${printName.trim()} · 白底预览`, prompt: taskPrompt('print_preview', { productName: printName.trim() }), slots: [slot], references: [product], sources: [], onSlot: single(setPrintPreview), success: '白底预览已生成，结果已写入画廊。' });
  };
  const runPrint4k = async () => {
    if (printPreview.state !== 'ready') return blocked('custom_product_image.print_4k_blocked', '4K 高清图生成被阻止', '需要先生成白底预览图，再用预览图 URL 生成 4K 高清图。');
    const slot = print4kSlot();
    setPrintHighRes(slot);
    setPrintBackground([]);
    setPrintPeople([]);
    await runStep('print_4k', 'print_4k', { productName: printName.trim(), summary: `${printName.trim()} · 4K 高清`, prompt: taskPrompt('print_4k', { productName: printName.trim() }), slots: [slot], references: [], sources: [sourceOf(printPreview)], onSlot: single(setPrintHighRes), success: '4K 高清图已生成，结果已写入画廊。' });
  };
  const runPrintExtend = async (people: boolean) => {
    const base = printHighRes.state === 'ready' ? printHighRes : printPreview.state === 'ready' ? printPreview : null;
    if (!base) return blocked('custom_product_image.print_extend_blocked', '印刷品场景延展生成被阻止', '请先生成白底预览图，或先生成 4K 高清图后再继续生成场景图。');
    const label: ExtensionLabel = people ? '印刷品人物使用图' : '印刷品带背景图';
    const short = people ? '人物使用图' : '带背景图';
    const slot = extensionSlot(label);
    const setter = people ? setPrintPeople : setPrintBackground;
    setter([slot]);
    const type: TaskType = people ? 'print_people_scene_extend' : 'print_background_extend';
    await runStep(type, type, { productName: printName.trim(), summary: `${printName.trim()} · ${short} · 1 张`, prompt: taskPrompt(type, { productName: printName.trim() }), slots: [slot], references: [], sources: [sourceOf(base)], onSlot: setSlotIn(setter), success: `${short}已生成，结果已写入画廊。` });
  };

  const runPatternExtract = async () => {
    const pattern = referenceOf('pattern');
    const reason = !pattern ? '请先上传参考成品图或图案图。' : basicName.trim() === '' ? '请填写产品名称，帮助 AI 判断图案提取方式。' : !imageRoute ? PROVIDER_MISSING : '';
    if (reason || !pattern) return blocked('custom_product_image.pattern_extract_blocked', '图案提取预览生成被阻止', reason);
    const slot = patternSlot();
    setPatternExtraction(slot);
    await runStep('pattern_extract', 'pattern_extract', { productName: basicName.trim(), summary: `${basicName.trim()} · 图案提取预览`, prompt: taskPrompt('pattern_extract', { productName: basicName.trim() }), slots: [slot], references: [pattern], sources: [], onSlot: single(setPatternExtraction), success: '图案提取预览已生成，确认后可继续生成定制效果。' });
  };
  const runBasic = async () => {
    const product = referenceOf('basic-product');
    const pattern = referenceOf('pattern');
    const extracting = customizationType === 'patternExtract';
    const reason = !product
      ? '请上传商品主体图。'
      : !pattern
        ? '请上传定制图案或参考成品图。'
        : basicName.trim() === ''
          ? '请填写产品名称。'
          : requirement.trim() === ''
            ? '请填写定制要求。'
            : extracting && (patternExtraction.state !== 'ready' || !patternExtraction.sourceUrl)
              ? '请先生成并确认图案提取预览。'
              : !imageRoute
                ? PROVIDER_MISSING
                : '';
    if (reason || !product || !pattern) return blocked('custom_product_image.basic_generate_blocked', '定制三视图生成被阻止', reason);
    const slots = viewSlots();
    setBasicResults(slots);
    setSelectedId('');
    setBackground([]);
    setPeople([]);
    const ok = await runStep('basic_custom', 'basic_custom', {
      productName: basicName.trim(),
      summary: `${basicName.trim()} · ${customizationLabel(customizationType)} · 三视图`,
      prompt: taskPrompt('basic_custom', { productName: basicName.trim(), customizationType, requirement: requirement.trim() }),
      slots,
      onePerTask: true,
      references: extracting ? [product] : [product, pattern],
      sources: extracting ? [sourceOf(patternExtraction)] : [],
      onSlot: (slotId, patch) => {
        setBasicResults((current) => current.map((slot) => (slot.id === slotId ? { ...slot, ...patch } : slot)));
        if (patch.state === 'ready') setSelectedId((current) => current || slotId);
      },
      success: '定制三视图已生成，结果已写入画廊。',
    });
    if (!ok) setSelectedId('');
  };
  const runBasicExtend = async (withPeople: boolean) => {
    const base = basicResults.find((slot) => slot.id === selectedId && slot.state === 'ready');
    if (!base) return blocked('custom_product_image.extend_blocked', '基础品场景延展生成被阻止', '请先选择一张定制效果图。');
    const label: ExtensionLabel = withPeople ? '人物使用图' : '带背景图';
    const slot = extensionSlot(label);
    const setter = withPeople ? setPeople : setBackground;
    setter([slot]);
    const type: TaskType = withPeople ? 'people_scene_extend' : 'background_extend';
    await runStep(type, type, { productName: basicName.trim(), summary: `${basicName.trim()} · ${label} · 1 张`, prompt: taskPrompt(type, { productName: basicName.trim() }), slots: [slot], references: [], sources: [sourceOf(base)], onSlot: setSlotIn(setter), success: `${label}已生成，结果已写入画廊。` });
  };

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
      log('custom_product_image.requirement_optimize_blocked', '基础品定制要求优化被阻止，文字模型 Provider 未就绪', 'warning');
      return;
    }
    setOptimizing(true);
    setNotice('正在调用 AI 优化定制要求...');
    log('custom_product_image.requirement_optimize_started', '基础品定制要求 AI 优化已开始');
    try {
      const answer = await optimizeCustomizationRequirement(textRoute.provider, requirementDocument(basicName, customizationType, requirement), requirementSystemMessage(agent));
      const same = answer === requirement.trim();
      setBeforeOptimize(requirement);
      setRequirement(answer);
      setNotice(same ? 'AI 已检查定制要求，返回内容与当前要求一致。' : 'AI 已优化定制要求，内容已更新。');
      log('custom_product_image.requirement_optimized', same ? '基础品定制要求优化完成，内容无变化' : '基础品定制要求优化完成，内容已更新', 'info', {}, 'provider');
    } catch (error) {
      setNotice((error instanceof Error && error.message) || 'AI 优化要求失败。');
      context.log([createProviderErrorLogEntry({ toolId: CUSTOM_TOOL_ID, toolName: CUSTOM_TOOL_NAME, event: 'custom_product_image.requirement_optimize_failed', message: '基础品定制要求优化失败', error, providerId: textRoute.provider.id, platformId: CUSTOM_PLATFORM_ID, source: 'CustomProductImageTool.optimizeRequirement' })]);
    } finally {
      setOptimizing(false);
    }
  };

  const clearPrint = () => {
    setReference('print-product', undefined);
    setPrintName('');
    setPrintPreview(printPreviewSlot());
    setPrintHighRes(print4kSlot());
    setPrintBackground([]);
    setPrintPeople([]);
    setNotice('已清空印刷品定制的输入和结果。');
    log('custom_product_image.print_flow_cleared', '印刷品定制流程已清空');
  };
  const clearBasic = () => {
    setReferences((current) => current.filter((reference) => reference.kind === 'print-product'));
    setBasicName('');
    setCustomizationType('logo');
    setRequirement('');
    setBeforeOptimize(null);
    setPatternExtraction(patternSlot());
    setBasicResults(viewSlots());
    setSelectedId('');
    setBackground([]);
    setPeople([]);
    if (references.every((reference) => reference.kind !== 'print-product') && printName === '') clearToolDraft(DRAFT);
    setNotice('已清空基础品定制的输入和结果。');
    log('custom_product_image.basic_flow_cleared', '基础品定制流程已清空');
  };

  // ---------------------------------------------------------------------------------------------------
  // View

  const ready = imageRoute !== undefined;
  const agentOk = agent !== null && (agent.name.includes('定制') || agent.name.toLowerCase().includes('custom'));
  const stepLabel = (key: string, slot: CustomSlot | undefined, verb: string) => (busySteps.has(key) ? '生成中' : slot?.state === 'ready' ? '重新生成' : verb);

  const slotView = (slot: CustomSlot, emptyText: string, selectable = false) => (
    <div
      key={slot.id}
      className={`custom-slot ${slot.state}${selectable && slot.id === selectedId ? ' selected' : ''}`}
      data-testid="custom-slot"
      data-slot-title={slot.title}
      data-state={slot.state}
      role={selectable ? 'button' : undefined}
      tabIndex={selectable ? 0 : undefined}
      onClick={() => {
        if (slot.state !== 'ready') return;
        // A view of the basic flow is chosen by a click; other results open their preview.
        if (selectable) {
          setSelectedId(slot.id);
          log('custom_product_image.result_selected', '基础品定制结果已选择');
        } else if (slot.sourceUrl) {
          setPreview({ uri: slot.sourceUrl, title: slot.title });
          log('custom_product_image.preview_opened', '定制类产品生图结果预览已打开');
        }
      }}
      onKeyDown={(event) => {
        if (selectable && slot.state === 'ready' && (event.key === 'Enter' || event.key === ' ')) {
          event.preventDefault();
          setSelectedId(slot.id);
          log('custom_product_image.result_selected', '基础品定制结果已选择');
        }
      }}
    >
      <strong>{slot.title}</strong>
      {slot.state === 'running' && (
        <span title={slot.providerTaskId ? `API 任务 ID：${slot.providerTaskId}` : undefined}>生成中 {slot.providerTaskId ? `task ${slot.providerTaskId}` : ''}</span>
      )}
      {slot.state === 'ready' && slot.sourceUrl && (
        <img
          src={slot.sourceUrl}
          alt={slot.title}
          title="点击预览图片"
          onDoubleClick={() => {
            setPreview({ uri: slot.sourceUrl as string, title: slot.title });
            log('custom_product_image.preview_opened', '定制类产品生图结果预览已打开');
          }}
        />
      )}
      {slot.state === 'failed' && (
        <span className="slot-error">
          生成失败 {slot.errorSummary ?? ''}
        </span>
      )}
      {slot.state === 'empty' && <span className="muted">{emptyText}</span>}
    </div>
  );

  const referenceField = (kind: ReferenceKind, title: string, hint: string) => {
    const reference = referenceOf(kind);
    return (
      <div className="reference-field" data-kind={kind} onDragOver={(event) => event.preventDefault()} onDrop={onDrop(kind)}>
        <strong>{title}</strong>
        <span className="muted">{hint}</span>
        {reference?.previewUrl ? (
          <img
            src={reference.previewUrl}
            alt={reference.name}
            onClick={() => {
              setPreview({ uri: reference.previewUrl, title: reference.name });
              log('custom_product_image.reference_preview_opened', '定制类产品生图参考图预览已打开', 'info', { kind });
            }}
          />
        ) : (
          <button
            type="button"
            className="drop-zone"
            onClick={() => {
              uploadKind.current = kind;
              log('custom_product_image.reference_picker_opened', '定制类产品生图图片选择器已打开');
              fileInput.current?.click();
            }}
          >
            {reference ? reference.name : title.startsWith('上传') ? title : `上传${title}`}
          </button>
        )}
        <div className="field-actions">
          <button
            type="button"
            title={`从本地画廊选择${title}`}
            onClick={() => {
              setPicker(kind);
              log('custom_product_image.gallery_picker_opened', '定制类产品生图画廊素材选择器已打开');
            }}
          >
            从画廊
          </button>
          {reference && (
            <button
              type="button"
              onClick={() => {
                setReference(kind, undefined);
                log('custom_product_image.reference_removed', '定制类产品生图参考图已移除');
              }}
            >
              移除
            </button>
          )}
        </div>
      </div>
    );
  };

  return (
    <div className="custom-product-tool" data-testid="custom-product-tool">
      <div className="tabs">
        {(['print', 'basic'] as const).map((item) => (
          <button
            key={item}
            type="button"
            className={mode === item ? 'selected' : ''}
            onClick={() => {
              setMode(item);
              log('custom_product_image.mode_selected', '定制类产品生图流程已切换', 'info', { nextMode: item });
            }}
          >
            {item === 'print' ? '印刷品定制' : '基础品定制'}
          </button>
        ))}
      </div>
      <div className="status-strip">
        <span className={`chip ${agentOk ? 'ready' : 'warning'}`}>专用 Agent：{agent ? `当前绑定：${agent.name}` : '请在系统设置绑定 定制品生图 Agent'}</span>
        <span className={`chip ${ready ? 'ready' : 'blocked'}`}>系统配置：{ready ? '图片生成配置已就绪' : '请在系统设置中完成图片模型和 API Key 配置'}</span>
        <span className={`chip ${storageReady ? 'ready' : 'blocked'}`}>本地存储：{storageReady ? '已就绪' : '需要桌面端本地存储'}</span>
        <label>
          Agent
          <select
            title="读取系统设置 > Agent 中心中绑定到本工具的 Agent"
            value={agentId}
            onChange={(event) => {
              setAgentId(event.target.value);
              log('custom_product_image.agent_selected', '定制类产品生图 Agent 已切换');
            }}
          >
            {resolved.agents.length === 0 ? (
              <option value={DEFAULT_AGENT_SELECTION}>请先绑定 Agent</option>
            ) : (
              [
                <option key={DEFAULT_AGENT_SELECTION} value={DEFAULT_AGENT_SELECTION}>
                  {resolved.defaultAgent?.name ?? resolved.agents[0].name}
                </option>,
                ...resolved.agents
                  .filter((item) => item.id !== resolved.defaultAgent?.id)
                  .map((item) => (
                    <option key={item.id} value={item.id}>
                      {item.name}
                    </option>
                  )),
              ]
            )}
          </select>
        </label>
      </div>
      <p className="muted" data-testid="tool-notice">
        {notice}
      </p>
      <input ref={fileInput} type="file" accept={ACCEPTED_TYPES} hidden onChange={onPick} />

      {mode === 'print' ? (
        <div className="flow">
          <section className="panel">
            <div className="panel-head">
              <h3>印刷品定制</h3>
              <button type="button" title="清空印刷品定制的上传图、产品名和生成结果" onClick={clearPrint}>
                清空当前
              </button>
            </div>
            <p className="muted">上传一张图，系统生成白底正视图；确认后再用预览图 URL 生成 4K 高清图。</p>
            {referenceField('print-product', '上传产品图片', '必选。AI 会提取图中产品主体并保持细节不变。')}
            <label>
              产品名称
              <input data-testid="print-name" placeholder="例如：亚克力立牌 / 定制贴纸 / 包装盒" value={printName} onChange={(event) => setPrintName(event.target.value)} />
            </label>
            <button type="button" className="primary" data-testid="print-preview-run" title={referenceOf('print-product') && printName.trim() && ready ? '生成白底正视图预览' : '请上传图片、填写产品名称并完成系统配置'} disabled={busySteps.has('print_preview')} onClick={() => void runPrintPreview()}>
              {stepLabel('print_preview', printPreview, '生成白底预览')}
            </button>
          </section>
          <section className="panel">
            <h3>预览结果</h3>
            <p className="muted">客户满意后再生成高清图，4K 图使用预览图 URL 继续生成。</p>
            <div className="slot-grid">
              {slotView(printPreview, '等待白底预览')}
              {slotView(printHighRes, '等待 4K 高清图')}
              {printBackground.map((slot) => slotView(slot, '等待生成'))}
              {printPeople.map((slot) => slotView(slot, '等待生成'))}
            </div>
            <div className="actions">
              <button type="button" data-testid="print-4k-run" title={printPreview.state === 'ready' ? '生成4K 高清图' : '先生成白底预览图'} disabled={busySteps.has('print_4k') || printPreview.state !== 'ready'} onClick={() => void runPrint4k()}>
                {stepLabel('print_4k', printHighRes, '4K 高清图')}
              </button>
              <button type="button" disabled={busySteps.has('print_background_extend')} title={printPreview.state === 'ready' ? '生成带背景图' : '请先生成白底预览或 4K 高清图'} onClick={() => void runPrintExtend(false)}>
                {stepLabel('print_background_extend', printBackground[0], '带背景图')}
              </button>
              <button type="button" disabled={busySteps.has('print_people_scene_extend')} title={printPreview.state === 'ready' ? '生成人物使用图' : '请先生成白底预览或 4K 高清图'} onClick={() => void runPrintExtend(true)}>
                {stepLabel('print_people_scene_extend', printPeople[0], '人物使用图')}
              </button>
            </div>
          </section>
        </div>
      ) : (
        <div className="flow">
          <section className="panel">
            <div className="panel-head">
              <h3>基础品定制</h3>
              <button type="button" title="清空基础品定制的上传图、产品信息、定制要求和生成结果" onClick={clearBasic}>
                清空当前
              </button>
            </div>
            <p className="muted">上传商品主体和定制图案，填写要求后固定生成三视图。</p>
            <div className="reference-row">
              {referenceField('basic-product', '商品主体图', '锁定产品结构、材质和颜色。')}
              {referenceField('pattern', '定制图案 / 参考成品图', 'Logo、图案素材，或需要提取花纹的成品参考图。')}
            </div>
            <label>
              产品名称
              <input data-testid="basic-name" placeholder="例如：帆布袋 / 保温杯 / 手机壳" value={basicName} onChange={(event) => setBasicName(event.target.value)} />
            </label>
            <div className="segmented">
              {CUSTOMIZATION_TYPES.map((item) => (
                <button
                  key={item.id}
                  type="button"
                  className={customizationType === item.id ? 'selected' : ''}
                  title={item.id === 'patternExtract' ? '从参考成品图中先提取表面图案，再合成到商品主体' : undefined}
                  onClick={() => {
                    setCustomizationType(item.id);
                    log('custom_product_image.customization_type_selected', '基础品定制类型已切换', 'info', { customizationType: item.id });
                  }}
                >
                  {item.label}
                </button>
              ))}
            </div>
            {customizationType === 'patternExtract' && (
              <div className="pattern-card">
                <strong>图案提取预览</strong>
                <span className="muted">先从参考成品图中提取表面花纹，再用于目标商品主体。</span>
                {slotView(patternExtraction, '等待提取')}
                <button type="button" disabled={busySteps.has('pattern_extract')} title={referenceOf('pattern') && basicName.trim() && ready ? '提取图案' : '请上传参考成品图、填写产品名称并完成系统配置'} onClick={() => void runPatternExtract()}>
                  {stepLabel('pattern_extract', patternExtraction, '提取图案')}
                </button>
              </div>
            )}
            <label>
              定制要求
              <textarea
                data-testid="basic-requirement"
                placeholder="例如：图案放在杯身正面居中，约占杯身高度 35%，UV 打印，边缘清晰，不要遮挡杯盖。"
                value={requirement}
                onChange={(event) => {
                  setRequirement(event.target.value);
                  setBeforeOptimize(null);
                }}
              />
            </label>
            {beforeOptimize !== null && (
              <div className="compare">
                <p>
                  <strong>优化前</strong> {beforeOptimize || '空'}
                </p>
                <p>
                  <strong>{beforeOptimize.trim() === requirement ? 'AI 检查后' : 'AI 优化后'}</strong> {requirement}
                </p>
              </div>
            )}
            <div className="actions">
              <button type="button" disabled={optimizing} title={beforeOptimize !== null ? '恢复 AI 优化前的文本' : textRoute ? '调用文字模型优化定制要求' : '请在系统设置中完成文字模型和 API Key 配置'} onClick={() => void optimize()}>
                {optimizing ? '优化中' : beforeOptimize !== null ? '返回原文' : 'AI 优化要求'}
              </button>
              <button
                type="button"
                onClick={() => {
                  setRequirement('');
                  setBeforeOptimize(null);
                  setNotice('已清空定制要求。');
                  log('custom_product_image.requirement_cleared', '基础品定制要求已清空');
                }}
              >
                清空要求
              </button>
              <button type="button" className="primary" data-testid="basic-run" disabled={busySteps.has('basic_custom')} title="生成定制效果图" onClick={() => void runBasic()}>
                {busySteps.has('basic_custom') ? '生成中' : '生成定制效果'}
              </button>
            </div>
          </section>
          <section className="panel">
            <h3>定制效果</h3>
            <p className="muted">默认输出正面、侧面、背面；选择一张结果后可继续生成场景图。</p>
            <div className="slot-grid">
              {basicResults.map((slot) => slotView(slot, '等待生成', true))}
              {background.map((slot) => slotView(slot, '等待生成'))}
              {people.map((slot) => slotView(slot, '等待生成'))}
            </div>
            <div className="actions">
              <button type="button" disabled={busySteps.has('basic_custom') || !basicResults.some((slot) => slot.state === 'ready')} title={basicResults.some((slot) => slot.state === 'ready') ? '沿用当前输入重新生成一版三视图' : '先生成一版三视图后才能重新生成'} onClick={() => void runBasic()}>
                重新生成
              </button>
              <button type="button" disabled={busySteps.has('background_extend') || !selectedId} title={selectedId ? '生成带背景图' : '请先生成并选择一张基础结果'} onClick={() => void runBasicExtend(false)}>
                {stepLabel('background_extend', background[0], '带背景图')}
              </button>
              <button type="button" disabled={busySteps.has('people_scene_extend') || !selectedId} title={selectedId ? '生成人物使用图' : '请先生成并选择一张基础结果'} onClick={() => void runBasicExtend(true)}>
                {stepLabel('people_scene_extend', people[0], '人物使用图')}
              </button>
            </div>
          </section>
        </div>
      )}

      {picker && (
        <GalleryPickerDialog title={`从画廊选择${REFERENCE_KIND_LABELS[picker]}`} max={1} loader={() => context.loadGalleryAssets({ limit: 200 })} onImport={importGallery} onCancel={() => setPicker(null)} />
      )}
      {preview && (
        <div className="modal-backdrop" onClick={() => setPreview(null)}>
          <div className="modal preview-dialog" role="dialog" aria-label={preview.title} onClick={(event) => event.stopPropagation()}>
            <h4>{preview.title}</h4>
            <img src={preview.uri} alt={preview.title} />
            <button type="button" onClick={() => setPreview(null)}>
              关闭预览
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
