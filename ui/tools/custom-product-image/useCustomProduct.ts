// The custom-product tool's state: both flows' pictures, names and results, the draft they are kept in,
// the reference intake, and the steps of each flow, each run as one task by useCustomSteps; the
// requirement and its AI assist are held by useRequirementAssist.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { createToolLogEntry, listProviderRoutes, pickProviderRoute } from '../../providers/routing';
import { clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { referenceFromGalleryAsset } from '../shared/intake';
import { useReferenceIntake } from '../shared/useReferenceIntake';
import { useToolRouting } from '../shared/toolRouting';
import { acceptCustomDraft, customDraftDocument, type KindReference } from './customDraft';
import {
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
  taskPrompt,
  viewSlots,
  type CustomMode,
  type CustomSlot,
  type CustomizationType,
  type ExtensionLabel,
  type ReferenceKind,
  type TaskType,
} from './customModel';
import { PROVIDER_MISSING, sourceOf, useCustomSteps } from './useCustomSteps';
import { useRequirementAssist } from './useRequirementAssist';

const DRAFT = toolDraftConfigs['custom-product-image'];

export function useCustomProduct(context: ToolRuntimeContext) {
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
  const [patternExtraction, setPatternExtraction] = useState<CustomSlot>(restored?.patternExtraction ?? patternSlot());
  const [basicResults, setBasicResults] = useState<CustomSlot[]>(restored?.basicResults ?? viewSlots());
  const [selectedId, setSelectedId] = useState(restored?.selectedResultId ?? '');
  const [background, setBackground] = useState<CustomSlot[]>(restored?.backgroundResults ?? []);
  const [people, setPeople] = useState<CustomSlot[]>(restored?.peopleResults ?? []);
  const [agentId, setAgentId] = useState(DEFAULT_AGENT_SELECTION);
  const [notice, setNotice] = useState('');
  const [preview, setPreview] = useState<{ uri: string; title: string } | null>(null);

  const routing = useToolRouting(context, CUSTOM_PLATFORM_ID);
  const imageRoute = useMemo(
    () => listProviderRoutes(routing, 'image').find((route) => CUSTOM_PROVIDERS.includes(route.provider.id)),
    [routing],
  );
  const textRoute = useMemo(() => pickProviderRoute(routing, 'llm'), [routing]);
  const resolved = useMemo(
    () => resolveToolAgent(CUSTOM_TOOL_ID, agentId, context.preferences),
    [agentId, context.preferences],
  );
  const agent = resolved.agent;
  const storageReady = context.storageInfo !== undefined;

  const log = useCallback(
    (
      event: string,
      message: string,
      level: 'info' | 'warning' | 'error' = 'info',
      metadata: Record<string, unknown> = {},
      category?: string,
    ) =>
      context.log([
        createToolLogEntry({
          toolId: CUSTOM_TOOL_ID,
          toolName: CUSTOM_TOOL_NAME,
          level,
          category,
          event,
          message,
          source: 'CustomProductImageTool',
          providerId: imageRoute?.provider.id,
          platformId: CUSTOM_PLATFORM_ID,
          metadata: { mode, agentId: agent?.id, agentName: agent?.name, ...metadata },
        }),
      ]),
    [context, imageRoute?.provider.id, mode, agent],
  );

  const assist = useRequirementAssist({
    context,
    initial: restored?.requirement ?? '',
    textRoute,
    agent,
    productName: basicName,
    customizationType,
    notify: setNotice,
    log,
  });
  const { requirement, setRequirement, beforeOptimize, setBeforeOptimize, optimizing, optimize } = assist;
  const { busySteps, runStep } = useCustomSteps({ context, routing, imageRoute, notify: setNotice, setReferences });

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
  }, [
    mode,
    references,
    printName,
    printPreview,
    printHighRes,
    printBackground,
    printPeople,
    basicName,
    customizationType,
    requirement,
    patternExtraction,
    basicResults,
    selectedId,
    background,
    people,
  ]);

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

  const { fileInput, ...intake } = useReferenceIntake<ReferenceKind>({
    context,
    toolId: CUSTOM_TOOL_ID,
    toolName: CUSTOM_TOOL_NAME,
    eventPrefix: 'custom_product_image',
    source: 'CustomProductImageTool',
    readFailure: '图片读取失败。',
    noPictureMessage: '上传文件中没有可用图片',
    notify: setNotice,
    log,
    // Every field holds one picture: a new one replaces it.
    room: () => 1,
    accept: ([reference], { target: kind }) => {
      setReference(kind, { ...reference, kind });
      setNotice(`${REFERENCE_KIND_LABELS[kind]}已更新。`);
      log('custom_product_image.reference_uploaded', '定制类产品生图参考图已更新', 'info', { kind });
    },
    importAssets: (assets, kind) => {
      const asset = assets[0];
      if (!asset) return;
      setReference(kind, { ...referenceFromGalleryAsset(asset), kind });
      setNotice(`已从画廊导入${REFERENCE_KIND_LABELS[kind]}。`);
      context.log([
        createToolLogEntry({
          toolId: CUSTOM_TOOL_ID,
          toolName: CUSTOM_TOOL_NAME,
          event: 'gallery.asset.imported_to_tool',
          message: '已从画廊导入素材到定制产品生图',
          source: 'CustomProductImageTool.importGalleryAssets',
          metadata: { kind, assetIds: [asset.id] },
        }),
      ]);
    },
  });

  // ---------------------------------------------------------------------------------------------------
  // Steps

  const setSlotIn =
    (setter: (update: (slots: CustomSlot[]) => CustomSlot[]) => void) => (slotId: string, patch: Partial<CustomSlot>) =>
      setter((current) => current.map((slot) => (slot.id === slotId ? { ...slot, ...patch } : slot)));
  const single =
    (setter: (update: (slot: CustomSlot) => CustomSlot) => void) => (_slotId: string, patch: Partial<CustomSlot>) =>
      setter((slot) => ({ ...slot, ...patch }));

  const blocked = (event: string, message: string, reason: string) => {
    setNotice(reason);
    log(event, message, 'warning', { disabledReason: reason });
  };

  const runPrintPreview = async () => {
    const product = referenceOf('print-product');
    const reason = !product
      ? '请先上传产品图片。'
      : printName.trim() === ''
        ? '请填写产品名称。'
        : !imageRoute
          ? PROVIDER_MISSING
          : '';
    if (reason || !product) return blocked('custom_product_image.print_preview_blocked', '白底预览生成被阻止', reason);
    const slot = printPreviewSlot();
    setPrintPreview(slot);
    setPrintHighRes(print4kSlot());
    setPrintBackground([]);
    setPrintPeople([]);
    await runStep('print_preview', 'print_preview', {
      productName: printName.trim(),
      summary: `${printName.trim()} · 白底预览`,
      prompt: taskPrompt('print_preview', { productName: printName.trim() }),
      slots: [slot],
      references: [product],
      sources: [],
      onSlot: single(setPrintPreview),
      success: '白底预览已生成，结果已写入画廊。',
    });
  };
  const runPrint4k = async () => {
    if (printPreview.state !== 'ready')
      return blocked(
        'custom_product_image.print_4k_blocked',
        '4K 高清图生成被阻止',
        '需要先生成白底预览图，再用预览图 URL 生成 4K 高清图。',
      );
    const slot = print4kSlot();
    setPrintHighRes(slot);
    setPrintBackground([]);
    setPrintPeople([]);
    await runStep('print_4k', 'print_4k', {
      productName: printName.trim(),
      summary: `${printName.trim()} · 4K 高清`,
      prompt: taskPrompt('print_4k', { productName: printName.trim() }),
      slots: [slot],
      references: [],
      sources: [sourceOf(printPreview)],
      onSlot: single(setPrintHighRes),
      success: '4K 高清图已生成，结果已写入画廊。',
    });
  };
  const runPrintExtend = async (people: boolean) => {
    const base = printHighRes.state === 'ready' ? printHighRes : printPreview.state === 'ready' ? printPreview : null;
    if (!base)
      return blocked(
        'custom_product_image.print_extend_blocked',
        '印刷品场景延展生成被阻止',
        '请先生成白底预览图，或先生成 4K 高清图后再继续生成场景图。',
      );
    const label: ExtensionLabel = people ? '印刷品人物使用图' : '印刷品带背景图';
    const short = people ? '人物使用图' : '带背景图';
    const slot = extensionSlot(label);
    const setter = people ? setPrintPeople : setPrintBackground;
    setter([slot]);
    const type: TaskType = people ? 'print_people_scene_extend' : 'print_background_extend';
    await runStep(type, type, {
      productName: printName.trim(),
      summary: `${printName.trim()} · ${short} · 1 张`,
      prompt: taskPrompt(type, { productName: printName.trim() }),
      slots: [slot],
      references: [],
      sources: [sourceOf(base)],
      onSlot: setSlotIn(setter),
      success: `${short}已生成，结果已写入画廊。`,
    });
  };

  const runPatternExtract = async () => {
    const pattern = referenceOf('pattern');
    const reason = !pattern
      ? '请先上传参考成品图或图案图。'
      : basicName.trim() === ''
        ? '请填写产品名称，帮助 AI 判断图案提取方式。'
        : !imageRoute
          ? PROVIDER_MISSING
          : '';
    if (reason || !pattern)
      return blocked('custom_product_image.pattern_extract_blocked', '图案提取预览生成被阻止', reason);
    const slot = patternSlot();
    setPatternExtraction(slot);
    await runStep('pattern_extract', 'pattern_extract', {
      productName: basicName.trim(),
      summary: `${basicName.trim()} · 图案提取预览`,
      prompt: taskPrompt('pattern_extract', { productName: basicName.trim() }),
      slots: [slot],
      references: [pattern],
      sources: [],
      onSlot: single(setPatternExtraction),
      success: '图案提取预览已生成，确认后可继续生成定制效果。',
    });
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
    if (reason || !product || !pattern)
      return blocked('custom_product_image.basic_generate_blocked', '定制三视图生成被阻止', reason);
    const slots = viewSlots();
    setBasicResults(slots);
    setSelectedId('');
    setBackground([]);
    setPeople([]);
    const ok = await runStep('basic_custom', 'basic_custom', {
      productName: basicName.trim(),
      summary: `${basicName.trim()} · ${customizationLabel(customizationType)} · 三视图`,
      prompt: taskPrompt('basic_custom', {
        productName: basicName.trim(),
        customizationType,
        requirement: requirement.trim(),
      }),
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
    if (!base)
      return blocked('custom_product_image.extend_blocked', '基础品场景延展生成被阻止', '请先选择一张定制效果图。');
    const label: ExtensionLabel = withPeople ? '人物使用图' : '带背景图';
    const slot = extensionSlot(label);
    const setter = withPeople ? setPeople : setBackground;
    setter([slot]);
    const type: TaskType = withPeople ? 'people_scene_extend' : 'background_extend';
    await runStep(type, type, {
      productName: basicName.trim(),
      summary: `${basicName.trim()} · ${label} · 1 张`,
      prompt: taskPrompt(type, { productName: basicName.trim() }),
      slots: [slot],
      references: [],
      sources: [sourceOf(base)],
      onSlot: setSlotIn(setter),
      success: `${label}已生成，结果已写入画廊。`,
    });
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

  return {
    fileInput,
    mode,
    setMode,
    printName,
    setPrintName,
    printPreview,
    printHighRes,
    printBackground,
    printPeople,
    basicName,
    setBasicName,
    customizationType,
    setCustomizationType,
    requirement,
    setRequirement,
    beforeOptimize,
    setBeforeOptimize,
    patternExtraction,
    basicResults,
    selectedId,
    setSelectedId,
    background,
    people,
    agentId,
    setAgentId,
    notice,
    setNotice,
    optimizing,
    busySteps,
    preview,
    setPreview,
    imageRoute,
    textRoute,
    resolved,
    agent,
    storageReady,
    log,
    referenceOf,
    setReference,
    intake,
    runPrintPreview,
    runPrint4k,
    runPrintExtend,
    runPatternExtract,
    runBasic,
    runBasicExtend,
    optimize,
    clearPrint,
    clearBasic,
  };
}
