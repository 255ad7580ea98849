// The competitor-template tool: rows of picture one (the own product) and picture two (the competitor
// picture), each re-shot into one picture by the image model under the bound agent's reference-role
// policy. Rows run independently and in parallel; useCompetitorTemplate holds the rows, the draft and the
// actions. Model and provider text is always rendered as text.
import { DEFAULT_AGENT_SELECTION } from '../../runtime/agents';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import { PreviewDialog } from '../shared/PreviewDialog';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { TEMPLATE_RATIOS, isRowComplete, slotName } from './competitorModel';
import { TemplateTable } from './TemplateTable';
import { useCompetitorTemplate } from './useCompetitorTemplate';
import './competitorTemplateTool.css';

const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';

export function CompetitorTemplateTool({ context }: ToolViewProps) {
  const {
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
  } = useCompetitorTemplate(context);
  const { chooseFile } = intake;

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
