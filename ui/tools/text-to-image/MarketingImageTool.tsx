// The marketing-image tool: one brief for one publishing platform, optionally rewritten and captioned by
// the text model, generated text-to-image or image-to-image. The run is marketingRun.ts; useMarketingImage
// holds the state, the guards and the draft. Model and provider text is always rendered as text.
import { DEFAULT_AGENT_SELECTION } from '../../runtime/agents';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import { PreviewDialog } from '../shared/PreviewDialog';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import type { Resolution } from '../shared/pipeline';
import {
  MARKETING_LANGUAGES,
  MARKETING_PLATFORMS,
  MAX_COUNT,
  MAX_REFERENCES,
  MIN_COUNT,
  RATIOS,
  RESOLUTIONS,
  type MarketingPlatformId,
} from './marketingModel';
import { hasRealLocalPath } from './marketingReferences';
import { useMarketingImage } from './useMarketingImage';
import './marketingImageTool.css';

const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';

export function MarketingImageTool({ context }: ToolViewProps) {
  const {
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
  } = useMarketingImage(context);

  const failedCount = slots.filter((slot) => slot.state === 'failed').length;
  const agentOptions: { value: string; label: string }[] =
    boundAgents.length === 0
      ? [{ value: DEFAULT_AGENT_SELECTION, label: '请先绑定 Agent' }]
      : [
          { value: DEFAULT_AGENT_SELECTION, label: defaultAgent?.name ?? boundAgents[0]?.name ?? '默认 Agent' },
          ...boundAgents
            .filter((item) => item.id !== defaultAgent?.id)
            .map((item) => ({ value: item.id, label: item.name })),
        ];
  const briefStatus = optimized
    ? '将使用优化后的画面要求生成'
    : adopted
      ? '将使用已采纳画面要求生成'
      : '将使用原始营销需求生成';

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
            <button
              type="button"
              className={mode === 'text' ? 'selected' : ''}
              title="只用营销需求和生成要求出图"
              onClick={() => changeMode('text')}
            >
              文生图
            </button>
            <button
              type="button"
              className={mode === 'image' ? 'selected' : ''}
              title="结合参考图生成平台营销素材"
              onClick={() => changeMode('image')}
            >
              图生图
            </button>
          </div>
          <div className="field-grid">
            <label>
              平台
              <select
                data-testid="marketing-platform"
                title={platform.tone}
                value={platformId}
                onChange={(event) => changePlatform(event.target.value as MarketingPlatformId)}
              >
                {MARKETING_PLATFORMS.map((item) => (
                  <option key={item.id} value={item.id}>
                    {item.label}
                  </option>
                ))}
              </select>
            </label>
            <label>
              语言
              <select
                value={language}
                onChange={(event) =>
                  changeParam('marketing_image.language_changed', '营销生图语言已切换', () =>
                    setLanguage(event.target.value),
                  )
                }
              >
                {MARKETING_LANGUAGES.map((item) => (
                  <option key={item} value={item}>
                    {item}
                  </option>
                ))}
              </select>
            </label>
            <label>
              尺寸比例
              <select
                data-testid="marketing-ratio"
                value={ratio}
                onChange={(event) =>
                  changeParam('marketing_image.ratio_changed', '营销生图尺寸比例已切换', () =>
                    setRatio(event.target.value),
                  )
                }
              >
                {RATIOS.map((item) => (
                  <option key={item} value={item}>
                    {item}
                  </option>
                ))}
              </select>
            </label>
            <label>
              清晰度
              <select
                value={resolution}
                onChange={(event) =>
                  changeParam('marketing_image.resolution_changed', '营销生图清晰度已切换', () =>
                    setResolution(event.target.value as Resolution),
                  )
                }
              >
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
              <select
                title="仅显示已绑定到当前工具的图片或提示词 Agent"
                value={agentId}
                onChange={(event) => changeAgent(event.target.value)}
              >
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
            <textarea
              data-testid="marketing-brief"
              placeholder={purpose.placeholder}
              value={brief}
              onChange={(event) => editBrief(event.target.value)}
            />
          </label>

          <div className="assist-panel">
            <div className="assist-actions">
              <button type="button" onClick={() => void optimize()} disabled={optimizing}>
                {optimizing ? '优化中...' : '智能优化'}
              </button>
              <button
                type="button"
                title={optimized ? '写入画面要求草稿，后续可继续编辑' : '请先点击智能优化'}
                disabled={!optimized}
                onClick={adopt}
              >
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
            <button
              type="button"
              className="primary"
              data-testid="marketing-generate"
              title={reason ?? '提交营销生图任务'}
              disabled={running || reason !== undefined}
              onClick={() => void generate()}
            >
              {running ? '生成中...' : '生成图片'}
            </button>
          </div>
        </section>

        {mode === 'image' && (
          <section className="panel">
            <h3>参考图</h3>
            <p className="muted">图生图会优先保持参考图里的商品主体和视觉要素。</p>
            <button
              type="button"
              title={
                references.length >= MAX_REFERENCES
                  ? `最多导入 ${MAX_REFERENCES} 张参考图`
                  : '从本地画廊选择可复用图片素材'
              }
              disabled={references.length >= MAX_REFERENCES}
              onClick={openGallery}
            >
              从画廊
            </button>
            <input
              ref={fileInput}
              type="file"
              accept={ACCEPTED_TYPES}
              multiple
              hidden
              onChange={intake.onPick}
              data-testid="marketing-file-input"
            />
            {references.length === 0 ? (
              <div
                className="drop-zone"
                role="button"
                tabIndex={0}
                onClick={() => intake.chooseFile('references')}
                onDragOver={intake.allowDrop}
                onDrop={intake.dropOn('references')}
              >
                <strong>上传参考图或商品图</strong>
                <span className="muted">支持 JPEG / PNG / WebP / GIF，最多 {MAX_REFERENCES} 张。</span>
              </div>
            ) : (
              <div className="reference-grid" onDragOver={intake.allowDrop} onDrop={intake.dropOn('references')}>
                {references.map((reference) => (
                  <div key={reference.id} className="reference-tile" data-testid="marketing-reference">
                    {reference.previewUrl && (hasRealLocalPath(reference) || reference.file) ? (
                      <img
                        src={reference.previewUrl}
                        alt={reference.name}
                        onClick={() => previewReference(reference)}
                      />
                    ) : (
                      <button type="button" className="reference-missing" onClick={() => previewReference(reference)}>
                        {reference.name}
                      </button>
                    )}
                    <button
                      type="button"
                      className="remove"
                      title="移除参考图"
                      aria-label="移除参考图"
                      onClick={() => removeReference(reference.id)}
                    >
                      ×
                    </button>
                  </div>
                ))}
                {references.length < MAX_REFERENCES && (
                  <button
                    type="button"
                    className="reference-more"
                    title={`继续上传，最多 ${MAX_REFERENCES} 张`}
                    onClick={() => intake.chooseFile('references')}
                  >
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
          <button
            type="button"
            title={failedCount > 0 ? '把失败槽位恢复为空状态，便于重新提交' : '当前没有失败结果可重置'}
            onClick={resetFailed}
          >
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
              {slot.state === 'failed' && slot.errorSummary && (
                <small className="slot-error">{slot.errorSummary}</small>
              )}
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
            <button
              type="button"
              title={caption ? '复制发布配文' : '请先生成发布配文'}
              disabled={!caption}
              onClick={() => void copyCaption()}
            >
              复制
            </button>
          </div>
        </div>
        <p className="caption-text" data-testid="marketing-caption">
          {caption || '点击生成配文后，会根据当前平台、语言和营销需求生成可复制发布的文案。'}
        </p>
      </section>

      {intake.galleryTarget && (
        <GalleryPickerDialog
          title="从画廊选择营销生图参考图"
          max={Math.max(1, MAX_REFERENCES - references.length)}
          loader={() => context.loadGalleryAssets({ limit: 200 })}
          onImport={intake.importGallery}
          onCancel={intake.closeGallery}
        />
      )}

      {preview && (
        <PreviewDialog pictures={preview.pictures} index={preview.index} onMove={movePreview} onClose={closePreview} />
      )}
    </div>
  );
}
