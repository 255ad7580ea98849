// The custom-product tool: a print flow (white-background front view, 4K upscale, scene pictures) and a
// basic flow (three customised views, optional pattern extraction, scene pictures from a chosen view).
// Each step is one task through customRun.ts; useCustomProduct holds both flows' state and the draft.
import { DEFAULT_AGENT_SELECTION } from '../../runtime/agents';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import { PreviewDialog } from '../shared/PreviewDialog';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { CUSTOMIZATION_TYPES, REFERENCE_KIND_LABELS, type CustomSlot, type ReferenceKind } from './customModel';
import { useCustomProduct } from './useCustomProduct';
import './customProductImageTool.css';

const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';

export function CustomProductImageTool({ context }: ToolViewProps) {
  const {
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
  } = useCustomProduct(context);

  const ready = imageRoute !== undefined;
  const agentOk = agent !== null && (agent.name.includes('定制') || agent.name.toLowerCase().includes('custom'));
  const stepLabel = (key: string, slot: CustomSlot | undefined, verb: string) =>
    busySteps.has(key) ? '生成中' : slot?.state === 'ready' ? '重新生成' : verb;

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
        <span title={slot.providerTaskId ? `API 任务 ID：${slot.providerTaskId}` : undefined}>
          生成中 {slot.providerTaskId ? `task ${slot.providerTaskId}` : ''}
        </span>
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
      {slot.state === 'failed' && <span className="slot-error">生成失败 {slot.errorSummary ?? ''}</span>}
      {slot.state === 'empty' && <span className="muted">{emptyText}</span>}
    </div>
  );

  const referenceField = (kind: ReferenceKind, title: string, hint: string) => {
    const reference = referenceOf(kind);
    return (
      <div className="reference-field" data-kind={kind} onDragOver={intake.allowDrop} onDrop={intake.dropOn(kind)}>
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
              log('custom_product_image.reference_picker_opened', '定制类产品生图图片选择器已打开');
              intake.chooseFile(kind);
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
              intake.openGallery(kind);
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
        <span className={`chip ${agentOk ? 'ready' : 'warning'}`}>
          专用 Agent：{agent ? `当前绑定：${agent.name}` : '请在系统设置绑定 定制品生图 Agent'}
        </span>
        <span className={`chip ${ready ? 'ready' : 'blocked'}`}>
          系统配置：{ready ? '图片生成配置已就绪' : '请在系统设置中完成图片模型和 API Key 配置'}
        </span>
        <span className={`chip ${storageReady ? 'ready' : 'blocked'}`}>
          本地存储：{storageReady ? '已就绪' : '需要桌面端本地存储'}
        </span>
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
      <input ref={fileInput} type="file" accept={ACCEPTED_TYPES} hidden onChange={intake.onPick} />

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
              <input
                data-testid="print-name"
                placeholder="例如：亚克力立牌 / 定制贴纸 / 包装盒"
                value={printName}
                onChange={(event) => setPrintName(event.target.value)}
              />
            </label>
            <button
              type="button"
              className="primary"
              data-testid="print-preview-run"
              title={
                referenceOf('print-product') && printName.trim() && ready
                  ? '生成白底正视图预览'
                  : '请上传图片、填写产品名称并完成系统配置'
              }
              disabled={busySteps.has('print_preview')}
              onClick={() => void runPrintPreview()}
            >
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
              <button
                type="button"
                data-testid="print-4k-run"
                title={printPreview.state === 'ready' ? '生成4K 高清图' : '先生成白底预览图'}
                disabled={busySteps.has('print_4k') || printPreview.state !== 'ready'}
                onClick={() => void runPrint4k()}
              >
                {stepLabel('print_4k', printHighRes, '4K 高清图')}
              </button>
              <button
                type="button"
                disabled={busySteps.has('print_background_extend')}
                title={printPreview.state === 'ready' ? '生成带背景图' : '请先生成白底预览或 4K 高清图'}
                onClick={() => void runPrintExtend(false)}
              >
                {stepLabel('print_background_extend', printBackground[0], '带背景图')}
              </button>
              <button
                type="button"
                disabled={busySteps.has('print_people_scene_extend')}
                title={printPreview.state === 'ready' ? '生成人物使用图' : '请先生成白底预览或 4K 高清图'}
                onClick={() => void runPrintExtend(true)}
              >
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
              <input
                data-testid="basic-name"
                placeholder="例如：帆布袋 / 保温杯 / 手机壳"
                value={basicName}
                onChange={(event) => setBasicName(event.target.value)}
              />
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
                    log('custom_product_image.customization_type_selected', '基础品定制类型已切换', 'info', {
                      customizationType: item.id,
                    });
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
                <button
                  type="button"
                  disabled={busySteps.has('pattern_extract')}
                  title={
                    referenceOf('pattern') && basicName.trim() && ready
                      ? '提取图案'
                      : '请上传参考成品图、填写产品名称并完成系统配置'
                  }
                  onClick={() => void runPatternExtract()}
                >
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
              <button
                type="button"
                disabled={optimizing}
                title={
                  beforeOptimize !== null
                    ? '恢复 AI 优化前的文本'
                    : textRoute
                      ? '调用文字模型优化定制要求'
                      : '请在系统设置中完成文字模型和 API Key 配置'
                }
                onClick={() => void optimize()}
              >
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
              <button
                type="button"
                className="primary"
                data-testid="basic-run"
                disabled={busySteps.has('basic_custom')}
                title="生成定制效果图"
                onClick={() => void runBasic()}
              >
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
              <button
                type="button"
                disabled={busySteps.has('basic_custom') || !basicResults.some((slot) => slot.state === 'ready')}
                title={
                  basicResults.some((slot) => slot.state === 'ready')
                    ? '沿用当前输入重新生成一版三视图'
                    : '先生成一版三视图后才能重新生成'
                }
                onClick={() => void runBasic()}
              >
                重新生成
              </button>
              <button
                type="button"
                disabled={busySteps.has('background_extend') || !selectedId}
                title={selectedId ? '生成带背景图' : '请先生成并选择一张基础结果'}
                onClick={() => void runBasicExtend(false)}
              >
                {stepLabel('background_extend', background[0], '带背景图')}
              </button>
              <button
                type="button"
                disabled={busySteps.has('people_scene_extend') || !selectedId}
                title={selectedId ? '生成人物使用图' : '请先生成并选择一张基础结果'}
                onClick={() => void runBasicExtend(true)}
              >
                {stepLabel('people_scene_extend', people[0], '人物使用图')}
              </button>
            </div>
          </section>
        </div>
      )}

      {intake.galleryTarget && (
        <GalleryPickerDialog
          title={`从画廊选择${REFERENCE_KIND_LABELS[intake.galleryTarget]}`}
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
