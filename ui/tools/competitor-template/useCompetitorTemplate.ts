// The competitor-template tool's state: the rows and their pictures, the default picture one, the draft they
// are kept in, the reference intake, the row actions, and generation of each row through templateRun.ts.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { createToolLogEntry, listProviderRoutes } from '../../providers/routing';
import { browserDraftStorage, clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { referenceFromGalleryAsset } from '../shared/intake';
import { useReferenceIntake } from '../shared/useReferenceIntake';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';
import {
  LEGACY_V1_KEY,
  TEMPLATE_PLATFORM_ID,
  TEMPLATE_TOOL_ID,
  TEMPLATE_TOOL_NAME,
  acceptTemplateDraft,
  convertV1Draft,
  emptyRow,
  isRowComplete,
  slotName,
  templateDraftDocument,
  type TemplateDraft,
  type TemplateReference,
  type TemplateResult,
  type TemplateRow,
} from './competitorModel';
import { agentSummary, buildRowPrompt, resolveReferencePolicy, uploadHints } from './referencePolicy';
import { TEMPLATE_PROVIDERS, UploadShare, runTemplateRow } from './templateRun';
import type { UploadTarget } from './TemplateTable';

const DRAFT = toolDraftConfigs['competitor-template'];

function restoreDraft(): TemplateDraft | null {
  const read = readToolDraft(DRAFT, (document) => acceptTemplateDraft(document)).draft;
  if (read) return read;
  // The oldest single-pair document is converted once; the versioned key holds it from then on.
  try {
    const raw = browserDraftStorage()?.getItem(LEGACY_V1_KEY);
    return raw ? convertV1Draft(JSON.parse(raw)) : null;
  } catch {
    return null;
  }
}

export function useCompetitorTemplate(context: ToolRuntimeContext) {
  const restored = useMemo(() => restoreDraft(), []);
  const [ratio, setRatio] = useState(restored?.outputRatio ?? '1:1');
  const [agentId, setAgentId] = useState(restored?.agentId ?? DEFAULT_AGENT_SELECTION);
  const [globalRequirement, setGlobalRequirement] = useState(restored?.globalRequirement ?? '');
  const [defaultSource, setDefaultSource] = useState<TemplateReference | undefined>(restored?.defaultSource);
  const [rows, setRows] = useState<TemplateRow[]>(restored?.rows ?? [emptyRow(1)]);
  const [notice, setNotice] = useState('');
  const [preview, setPreview] = useState<{ uri: string; title: string } | null>(null);
  // The latest rows for work that outlives a render (address sharing between parallel rows).
  const rowsRef = useRef(rows);
  useEffect(() => {
    rowsRef.current = rows;
  }, [rows]);
  const port = context.host.images;
  const ownedRoots = useOwnedRoots(context);
  const uploads = useMemo(() => new UploadShare(port, ownedRoots), [port, ownedRoots]);

  const routing = useToolRouting(context, TEMPLATE_PLATFORM_ID);
  const imageRoute = useMemo(
    () => listProviderRoutes(routing, 'image').find((route) => TEMPLATE_PROVIDERS.includes(route.provider.id)),
    [routing],
  );
  const storageReady = context.storageInfo !== undefined;
  const resolved = useMemo(
    () => resolveToolAgent(TEMPLATE_TOOL_ID, agentId, context.preferences),
    [agentId, context.preferences],
  );
  const agent = resolved.agent && resolved.agent.systemPrompt.trim() !== '' ? resolved.agent : null;
  const policy = useMemo(() => resolveReferencePolicy(agent), [agent]);
  const hints = useMemo(() => uploadHints(agent, policy), [agent, policy]);
  const summary = useMemo(() => agentSummary(agent), [agent]);

  useEffect(() => {
    writeToolDraft(
      DRAFT,
      templateDraftDocument({ outputRatio: ratio, agentId, globalRequirement, defaultSource, rows }),
    );
  }, [ratio, agentId, globalRequirement, defaultSource, rows]);

  const log = useCallback(
    (
      event: string,
      message: string,
      level: 'info' | 'warning' | 'error' = 'info',
      metadata: Record<string, unknown> = {},
      source = 'CompetitorTemplateTool',
    ) =>
      context.log([
        createToolLogEntry({
          toolId: TEMPLATE_TOOL_ID,
          toolName: TEMPLATE_TOOL_NAME,
          level,
          event,
          message,
          source,
          providerId: imageRoute?.provider.id,
          platformId: TEMPLATE_PLATFORM_ID,
          metadata: {
            outputRatio: ratio,
            model: imageRoute?.model,
            agentId: agent?.id,
            agentName: agent?.name ?? '未绑定 Agent',
            ...metadata,
          },
        }),
      ]),
    [context, imageRoute?.provider.id, imageRoute?.model, ratio, agent],
  );

  const openResultPreview = (result: TemplateResult) => {
    if (!result.sourceUrl) return;
    setPreview({ uri: result.sourceUrl, title: result.title });
    log('competitor_template.result_preview_opened', '竞品图套版结果预览已打开', 'info', { resultId: result.id });
  };
  const openReferencePreview = (reference: TemplateReference, title: string) => {
    if (!reference.previewUrl) return;
    setPreview({ uri: reference.previewUrl, title });
    log('competitor_template.reference_preview_opened', '竞品图套版参考图预览已打开', 'info', {
      rowId: reference.rowId,
      slot: reference.slot,
    });
  };

  const patchRow = (rowId: string, change: (row: TemplateRow) => TemplateRow) =>
    setRows((current) => current.map((row) => (row.id === rowId ? change(row) : row)));
  const patchResult = (rowId: string, patch: Partial<TemplateResult>) =>
    patchRow(rowId, (row) => ({ ...row, result: { ...row.result, ...patch } }));

  const releasePreview = (reference: TemplateReference | undefined) => {
    if (!reference?.previewUrl.startsWith('blob:')) return;
    const stillShown = [defaultSource, ...rowsRef.current.flatMap((row) => [row.source, row.template])].filter(
      (item) => item && item.id !== reference.id && item.previewUrl === reference.previewUrl,
    );
    if (stillShown.length === 0) URL.revokeObjectURL(reference.previewUrl);
  };

  const place = (target: UploadTarget, reference: TemplateReference) => {
    if (target.rowId === 'default-source') {
      releasePreview(defaultSource);
      setDefaultSource({ ...reference, rowId: 'default-source', slot: 'source' });
    } else {
      patchRow(target.rowId, (row) => {
        releasePreview(row[target.slot]);
        return { ...row, [target.slot]: { ...reference, rowId: row.id, slot: target.slot } };
      });
    }
  };

  // ---------------------------------------------------------------------------------------------------
  // Pictures

  const { fileInput, ...intake } = useReferenceIntake<UploadTarget>({
    context,
    toolId: TEMPLATE_TOOL_ID,
    toolName: TEMPLATE_TOOL_NAME,
    eventPrefix: 'competitor_template',
    source: 'CompetitorTemplateTool',
    readFailure: '图片读取失败。',
    noPictureMessage: '上传文件中没有可用图片',
    notify: setNotice,
    log,
    // Every cell holds one picture: a new one replaces it.
    room: () => 1,
    accept: ([reference], { target }) => {
      const id = `template_ref_${crypto.randomUUID()}`;
      place(target, { ...reference, id, rowId: target.rowId, slot: target.slot });
      if (target.rowId === 'default-source') {
        setNotice('默认图一素材已更新。');
        log('competitor_template.default_source_uploaded', '默认图一素材已上传');
      } else {
        setNotice(`${slotName(target.slot)}已更新。`);
        log('competitor_template.reference_uploaded', '竞品图套版参考图已上传', 'info', {
          rowId: target.rowId,
          slot: target.slot,
        });
      }
    },
    importAssets: (assets, target) => {
      const asset = assets[0];
      if (!asset) return;
      place(target, { ...referenceFromGalleryAsset(asset), rowId: target.rowId, slot: target.slot });
      const isDefault = target.rowId === 'default-source';
      setNotice(isDefault ? '已从画廊导入默认图一素材。' : `已从画廊导入${slotName(target.slot)}。`);
      log(
        'gallery.asset.imported_to_tool',
        isDefault ? '已从画廊导入默认图一素材到竞品图套版' : '已从画廊导入素材到竞品图套版',
        'info',
        { assetIds: [asset.id], rowId: target.rowId, slot: target.slot },
        'CompetitorTemplateTool.importGalleryAssets',
      );
    },
  });
  const { galleryTarget: picker } = intake;
  const removeReference = (target: UploadTarget) => {
    if (target.rowId === 'default-source') {
      releasePreview(defaultSource);
      setDefaultSource(undefined);
      setNotice('默认图一素材已移除。');
      log('competitor_template.default_source_removed', '默认图一素材已移除');
      return;
    }
    patchRow(target.rowId, (row) => {
      releasePreview(row[target.slot]);
      return { ...row, [target.slot]: undefined };
    });
    setNotice(`${slotName(target.slot)}已移除。`);
    log('competitor_template.reference_removed', '竞品图套版参考图已移除', 'info', {
      rowId: target.rowId,
      slot: target.slot,
    });
  };

  // ---------------------------------------------------------------------------------------------------
  // Rows

  const addRow = () => {
    setRows((current) => {
      const row = emptyRow(current.length + 1);
      if (defaultSource)
        row.source = { ...defaultSource, id: `template_ref_${crypto.randomUUID()}`, rowId: row.id, slot: 'source' };
      return [...current, row];
    });
    log('competitor_template.row_added', '竞品图套版任务行已新增');
  };
  const deleteRow = (rowId: string) => {
    if (rows.length <= 1) {
      setNotice('至少保留 1 行任务。');
      return;
    }
    setRows((current) => current.filter((row) => row.id !== rowId));
    log('competitor_template.row_removed', '竞品图套版任务行已删除');
  };
  const fillRequirements = () => {
    if (globalRequirement.trim() === '') {
      setNotice('请先填写批量补充要求。');
      log('competitor_template.fill_all_blocked', '一键填充补充要求被阻止', 'warning');
      return;
    }
    setRows((current) => current.map((row) => ({ ...row, requirement: globalRequirement })));
    setNotice(`已把补充要求填充到 ${rows.length} 行。`);
    log('competitor_template.fill_all_requirements', '补充要求已填充到全部任务行');
  };
  const fillSources = () => {
    const source = defaultSource ?? rows.find((row) => row.source)?.source;
    if (!source) {
      setNotice('请先上传默认图一素材，或在任意任务行上传图一素材。');
      log('competitor_template.fill_all_sources_blocked', '一键填充图一素材被阻止', 'warning');
      return;
    }
    if (!defaultSource)
      setDefaultSource({
        ...source,
        id: `template_ref_${crypto.randomUUID()}`,
        rowId: 'default-source',
        slot: 'source',
      });
    setRows((current) =>
      current.map((row) => ({
        ...row,
        source: { ...source, id: `template_ref_${crypto.randomUUID()}`, rowId: row.id, slot: 'source' },
      })),
    );
    setNotice(`已把图一素材填充到 ${rows.length} 行。`);
    log('competitor_template.fill_all_sources', '图一素材已填充到全部任务行');
  };
  const clearAll = () => {
    setRows([emptyRow(1)]);
    setRatio('1:1');
    setAgentId(DEFAULT_AGENT_SELECTION);
    setGlobalRequirement('');
    setDefaultSource(undefined);
    clearToolDraft(DRAFT);
    setNotice('已清空全部任务行和参数。');
    log('competitor_template.cleared', '竞品图套版任务表和参数已清空');
  };

  // ---------------------------------------------------------------------------------------------------
  // Generation

  const allReferences = () =>
    [defaultSource, ...rowsRef.current.flatMap((row) => [row.source, row.template])].filter(
      (item): item is TemplateReference => item !== undefined,
    );
  const shareAddresses = (obtained: TemplateReference[]) => {
    const byPath = new Map(obtained.filter((item) => item.remoteUrl).map((item) => [item.localPath, item]));
    const apply = (reference: TemplateReference | undefined) => {
      const twin = reference ? byPath.get(reference.localPath) : undefined;
      return reference && twin
        ? {
            ...reference,
            remoteUrl: twin.remoteUrl,
            remoteProvider: twin.remoteProvider,
            remoteExpiresAt: twin.remoteExpiresAt,
          }
        : reference;
    };
    setRows((current) => current.map((row) => ({ ...row, source: apply(row.source), template: apply(row.template) })));
    setDefaultSource((current) => apply(current));
  };

  const generateRow = async (row: TemplateRow, position: number): Promise<void> => {
    const blocked = !row.source
      ? '请先上传图一素材。'
      : !row.template
        ? '请先上传图二竞品图。'
        : !storageReady
          ? '需要桌面端本地存储就绪。'
          : !imageRoute
            ? '请在系统设置中完成图片生成配置。'
            : '';
    if (blocked) {
      setNotice(blocked);
      log('competitor_template.generate_blocked', '竞品图套版生成被阻止', 'warning', {
        rowId: row.id,
        disabledReason: blocked,
      });
      return;
    }
    if (!agent) {
      setNotice('请先在系统设置 > Agent 中心为竞品图套版绑定 Agent。');
      log('competitor_template.generate_blocked', '竞品图套版生成被阻止：未绑定 Agent', 'warning', { rowId: row.id });
      return;
    }
    if (row.result.state === 'running' || !imageRoute) return;
    await runTemplateRow({
      store: context,
      port,
      routing,
      uploads,
      provider: imageRoute.provider,
      model: imageRoute.model,
      row,
      position,
      ratio,
      prompt: buildRowPrompt({ agentName: agent.name, policy, summary, requirement: row.requirement, ratio }),
      policy,
      agent: { id: agent.id, name: agent.name },
      allReferences,
      onResult: (patch) => patchResult(row.id, patch),
      onReferences: shareAddresses,
      onNotice: setNotice,
    });
  };
  const generateAll = () => {
    const ready = rows
      .map((row, index) => ({ row, position: index + 1 }))
      .filter(({ row }) => isRowComplete(row) && row.result.state !== 'running');
    if (ready.length === 0) {
      setNotice('没有可生成的任务行。');
      log('competitor_template.generate_all_blocked', '批量生成被阻止，没有可生成任务行', 'warning');
      return;
    }
    for (const { row, position } of ready) void generateRow(row, position);
    setNotice(`已提交 ${ready.length} 行批量生成。`);
    log('competitor_template.batch_generate_started', '竞品图套版批量生成已提交', 'info', { rowCount: ready.length });
  };

  return {
    fileInput,
    intake,
    picker,
    ratio,
    setRatio,
    agentId,
    setAgentId,
    globalRequirement,
    setGlobalRequirement,
    defaultSource,
    rows,
    notice,
    preview,
    setPreview,
    imageRoute,
    storageReady,
    resolved,
    agent,
    hints,
    log,
    openResultPreview,
    openReferencePreview,
    patchRow,
    removeReference,
    addRow,
    deleteRow,
    fillRequirements,
    fillSources,
    clearAll,
    generateRow,
    generateAll,
  };
}
