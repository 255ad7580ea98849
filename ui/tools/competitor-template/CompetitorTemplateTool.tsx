// The competitor-template tool: rows of picture one (the own product) and picture two (the competitor
// picture), each re-shot into one picture by the image model under the bound agent's reference-role
// policy. Rows run independently and in parallel. Model and provider text is always rendered as text.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { DEFAULT_AGENT_SELECTION, resolveToolAgent } from '../../runtime/agents';
import { createToolLogEntry, listProviderRoutes } from '../../providers/routing';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import { browserDraftStorage, clearToolDraft, readToolDraft, toolDraftConfigs, writeToolDraft } from '../shared/drafts';
import { PreviewDialog } from '../shared/PreviewDialog';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { referenceFromGalleryAsset } from '../shared/intake';
import { useReferenceIntake } from '../shared/useReferenceIntake';
import {
  LEGACY_V1_KEY,
  TEMPLATE_PLATFORM_ID,
  TEMPLATE_RATIOS,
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
import { TemplateTable, type UploadTarget } from './TemplateTable';
import './competitorTemplateTool.css';
import { useOwnedRoots, useToolRouting } from '../shared/toolRouting';

const DRAFT = toolDraftConfigs['competitor-template'];
const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';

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

export function CompetitorTemplateTool({ context }: ToolViewProps) {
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
  const { chooseFile, galleryTarget: picker } = intake;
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

  // ---------------------------------------------------------------------------------------------------
  // View

  const running = rows.filter((row) => row.result.state === 'running').length;
  const done = rows.filter((row) => row.result.state === 'ready').length;
  const complete = rows.filter(isRowComplete).length;
  const rowReady = imageRoute !== undefined && storageReady;
  const agentOptions =
    resolved.agents.length === 0
      ? [{ value: DEFAULT_AGENT_SELECTION, label: '请先绑定 Agent' }]
      : [
          {
            value: DEFAULT_AGENT_SELECTION,
            label: resolved.defaultAgent?.name ?? resolved.agents[0]?.name ?? '默认 Agent',
          },
          ...resolved.agents
            .filter((item) => item.id !== resolved.defaultAgent?.id)
            .map((item) => ({ value: item.id, label: item.name })),
        ];

  return (
    <div className="competitor-template-tool" data-testid="competitor-template-tool">
      <div className="status-strip">
        <span className={`chip ${imageRoute ? 'ready' : 'blocked'}`}>
          图片 Provider：{imageRoute ? `${imageRoute.provider.name} 已就绪` : '请在系统设置配置图片模型和 API Key'}
        </span>
        <span className={`chip ${storageReady ? 'ready' : 'blocked'}`}>
          本地存储：{storageReady ? '生成结果可写入本地画廊' : '需要桌面端本地存储'}
        </span>
        <span className={`chip ${agent ? 'ready' : 'blocked'}`}>
          套版 Agent：{agent?.name ?? '请先在 Agent 中心绑定本工具 Agent'}
        </span>
        <span className="chip">
          可生成行：{complete}/{rows.length} 行已具备两张图
        </span>
        <span className="chip" data-testid="tool-notice">
          {running > 0 ? `${running} 行生成中` : notice || `${done}/${rows.length} 行已生成`}
        </span>
      </div>

      <section className="panel">
        <div className="panel-head">
          <h3>套版任务表</h3>
          <div>
            <button type="button" onClick={addRow}>
              新增一行
            </button>
            <button
              type="button"
              data-testid="template-generate-all"
              title={
                complete > 0 ? '批量提交所有已填写完整且未在生成中的任务行' : '请至少完成一行的图一素材和图二竞品图上传'
              }
              disabled={complete === 0}
              onClick={generateAll}
            >
              批量生成
            </button>
            <button type="button" title="清空全部任务行、补充要求、结果和参数" onClick={clearAll}>
              清空
            </button>
          </div>
        </div>
        <p className="muted" title={`图一：${hints.sourceHint} 图二：${hints.templateHint}`}>
          每一行生成一张图：按当前 Agent 的提示上传图一商品主体和图二参考对象。
        </p>
        <div className="controls">
          <label>
            套版 Agent
            <select
              title="补充要求可选，主要套版意图由所选 Agent 决定"
              value={agentId}
              onChange={(event) => {
                const next =
                  event.target.value === resolved.defaultAgent?.id ? DEFAULT_AGENT_SELECTION : event.target.value;
                setAgentId(next);
                log('competitor_template.agent_changed', '竞品图套版 Agent 已切换', 'info', { nextAgentId: next });
              }}
            >
              {agentOptions.map((item) => (
                <option key={item.value} value={item.value}>
                  {item.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            尺寸
            <select data-testid="template-ratio" value={ratio} onChange={(event) => setRatio(event.target.value)}>
              {TEMPLATE_RATIOS.map((item) => (
                <option key={item} value={item}>
                  {item}
                </option>
              ))}
            </select>
          </label>
          <label className="grow">
            批量补充要求
            <textarea
              placeholder="可选：例如只替换上衣，保留图二姿态、光影和背景。"
              value={globalRequirement}
              onChange={(event) => setGlobalRequirement(event.target.value)}
            />
          </label>
          <button type="button" title="把批量补充要求填充到所有任务行" onClick={fillRequirements}>
            填充全部
          </button>
        </div>
        <div className="default-source">
          <strong>默认图一素材</strong>
          {defaultSource?.previewUrl && (
            <img
              className="default-source-thumb"
              src={defaultSource.previewUrl}
              alt={defaultSource.name}
              onClick={() => openReferencePreview(defaultSource, `默认图一素材 · ${defaultSource.name}`)}
            />
          )}
          <span>{defaultSource?.name ?? hints.sourceHint}</span>
          {defaultSource ? (
            <button
              type="button"
              title="移除默认图一素材"
              onClick={() => removeReference({ rowId: 'default-source', slot: 'source' })}
            >
              移除
            </button>
          ) : (
            <button type="button" onClick={() => chooseFile({ rowId: 'default-source', slot: 'source' })}>
              上传默认图一
            </button>
          )}
          <button
            type="button"
            title="从画廊选择默认图一素材"
            onClick={() => intake.openGallery({ rowId: 'default-source', slot: 'source' })}
          >
            从画廊
          </button>
          <button
            type="button"
            title={
              defaultSource || rows.some((row) => row.source)
                ? '把图一素材填充到全部任务行'
                : '请先上传默认图一素材，或在任意任务行上传图一素材'
            }
            onClick={fillSources}
          >
            填充图一
          </button>
        </div>
        <input
          ref={fileInput}
          type="file"
          accept={ACCEPTED_TYPES}
          hidden
          onChange={intake.onPick}
          data-testid="template-file-input"
        />
        <TemplateTable
          rows={rows}
          hints={hints}
          rowReady={rowReady}
          intake={intake}
          onPreviewReference={openReferencePreview}
          onPreviewResult={openResultPreview}
          onRemove={removeReference}
          onRequirement={(rowId, requirement) => patchRow(rowId, (current) => ({ ...current, requirement }))}
          onGenerate={(row, position) => void generateRow(row, position)}
          onDelete={deleteRow}
        />
      </section>

      {picker && (
        <GalleryPickerDialog
          title={`从画廊选择${picker.rowId === 'default-source' ? '默认图一素材' : slotName(picker.slot)}`}
          max={1}
          loader={() => context.loadGalleryAssets({ limit: 200 })}
          onImport={intake.importGallery}
          onCancel={intake.closeGallery}
        />
      )}

      {preview && (
        <PreviewDialog
          pictures={[preview]}
          index={0}
          onMove={() => undefined}
          onClose={() => setPreview(null)}
          label={(picture) => picture.title}
          closeOnEscape={false}
        />
      )}
    </div>
  );
}
