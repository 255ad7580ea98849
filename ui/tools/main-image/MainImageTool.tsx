// The image-set tool: product photos and facts in, a planned set of listing pictures out. Planning, the
// run and the records are the engine modules beside this file; the state lives in the hooks beside it and the
// panels show it. Model and provider text is always rendered as text.
import { useState } from 'react';
import { GalleryPickerDialog } from '../../runtime/gallery/GalleryPickerDialog';
import type { AssetRecord } from '../../runtime/records';
import { clearToolDraft } from '../shared/drafts';
import { platformProfiles } from '../../core/platformProfiles';
import type { ToolViewProps } from '../shared/toolRuntimeContext';
import { findVisualTemplate } from './catalogue';
import { LANGUAGES, RESOLUTIONS, isUnusablePhoto } from './draft';
import { RUNNING_STATUSES, START_REASON, buildSlots, runDisabledReason, runStatusLine } from './mainImageModel';
import type { Resolution } from '../shared/pipeline';
import { defaultSelection, rowsFromSelection } from './planning';
import './mainImageTool.css';
import { PreviewDialog } from '../shared/PreviewDialog';
import { useImageSetEnvironment, useImageSetLog } from './imageSetEnvironment';
import { DRAFT, localPlan, useImageSetDraft, useImageSetState } from './imageSetState';
import { usePhotoIntake } from './usePhotoIntake';
import { usePlanEditing } from './usePlanEditing';
import { useImageSetRun } from './useImageSetRun';
import { ProductPanel } from './ProductPanel';
import { StrategyDialog, StrategyPanel } from './StrategyDialog';
import { ConfigPanel } from './ConfigPanel';
import { ResultsPanel } from './ResultsPanel';

export function MainImageTool({ context }: ToolViewProps) {
  const platform = context.platform;
  const state = useImageSetState(context);
  const { language, setLanguage, resolution, setResolution, setTemplate, productName, setProductName } = state;
  const { setBrandName, productBrief, setProductBrief, photos, setPhotos, selection, setSelection } = state;
  const { rows, setRows, plan, setPlan, slots, setSlots, notice, setNotice } = state;
  const [preview, setPreview] = useState<number | null>(null);
  const environment = useImageSetEnvironment(context);
  const { imageModel, textRoute, ready, limit, agent, agentLabel, sizeLimitMb } = environment;
  const templateInfo = findVisualTemplate(state.template);
  useImageSetDraft(context, state, agent?.id);
  const log = useImageSetLog(context, environment, productName, photos.length);

  const intake = usePhotoIntake(context, state, environment, log);
  const { galleryOpen, closeGallery, importGallery } = intake;
  const editing = usePlanEditing(context, state, environment, log);
  const { planning, strategyOpen, setStrategyOpen } = editing;

  const unusable = photos.some(isUnusablePhoto);
  const reason = runDisabledReason({
    imageReady: ready,
    model: imageModel,
    photos,
    unusablePhoto: unusable,
    limit,
    productName,
    selectionCount: selection.length,
    recipes: plan.recipes,
  });
  const { running, clock, run, cancelSlot } = useImageSetRun(context, state, environment, log, reason);
  const total = rows.reduce((sum, row) => sum + row.count, 0);
  const canRun = reason === START_REASON && total > 0 && !running;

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

  const shownSlots = slots.filter((slot) => !(slot.status === 'succeeded' && !slot.asset));
  const previewAssets = shownSlots.filter((slot) => slot.asset).map((slot) => slot.asset as AssetRecord);
  const runningKinds = new Set(
    slots.filter((slot) => RUNNING_STATUSES.has(slot.status)).map((slot) => slot.outputType),
  );
  const openPreview = (asset: AssetRecord) => {
    setPreview(previewAssets.indexOf(asset));
    log('image_suite.preview_opened', '电商套图生成图片预览已打开');
  };
  const chips: [string, string, boolean][] = [
    ['系统配置', ready ? '图片生成配置已就绪' : '请在系统设置中完成图片模型和 API Key 配置', ready],
    ['平台', platform.name, true],
    [
      '商品主体图',
      unusable ? 'Web 端需重新选择图片' : photos.length > 0 ? `${photos.length} 张` : '至少上传 1 张',
      photos.length > 0 && !unusable,
    ],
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
          <select
            title="选择当前套图适配平台"
            value={platform.id}
            onChange={(event) => {
              context.setPlatformId(event.target.value);
              setRows((current) =>
                current.map((row) => ({
                  ...row,
                  size:
                    row.outputType === 'detail' && ['抖音电商', '快手电商', 'tiktok-shop'].includes(event.target.value)
                      ? '9:16'
                      : row.outputType === 'detail'
                        ? '3:4'
                        : '1:1',
                })),
              );
              log('image_suite.platform_selected', '电商套图生成平台已切换', 'info', {
                nextPlatformId: event.target.value,
                nextPlatformName: platformProfiles.find((item) => item.id === event.target.value)?.name,
              });
            }}
          >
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
        <span className="muted">
          {context.sandbox ? `沙盒实例 ${context.sandbox.instanceId.slice(-6)}` : '独立工具窗口'}
        </span>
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

      <ProductPanel
        photos={photos}
        limit={limit}
        sizeLimitMb={sizeLimitMb}
        productName={productName}
        productBrief={productBrief}
        fileInput={intake.fileInput}
        setProductName={setProductName}
        setProductBrief={setProductBrief}
        onPick={intake.onPick}
        onDrop={intake.onDrop}
        openChooser={intake.openChooser}
        openGallery={intake.openGallery}
        removePhoto={intake.removePhoto}
      />

      <StrategyPanel
        selection={selection}
        plan={plan}
        templateLabel={templateInfo.label}
        setStrategyOpen={setStrategyOpen}
      />

      <ConfigPanel
        rows={rows}
        slots={slots}
        imageRatios={platform.imageRatios}
        running={running}
        runningKinds={runningKinds}
        canRun={canRun}
        reason={reason}
        setKindCount={editing.setKindCount}
        setKindSize={editing.setKindSize}
        run={run}
        resetConfig={resetConfig}
        clearAll={clearAll}
      />

      <ResultsPanel
        total={total}
        rows={rows}
        shownSlots={shownSlots}
        running={running}
        clock={clock}
        clearResults={clearResults}
        cancelSlot={cancelSlot}
        openPreview={openPreview}
      />

      {strategyOpen && (
        <StrategyDialog
          selection={selection}
          plan={plan}
          templateLabel={templateInfo.label}
          setStrategyOpen={setStrategyOpen}
          textRoute={textRoute}
          planning={planning}
          running={running}
          optimize={editing.optimize}
          toggleModule={editing.toggleModule}
          editRecipe={editing.editRecipe}
        />
      )}

      {galleryOpen && (
        <GalleryPickerDialog
          title="从画廊选择商品主体图"
          max={Math.max(limit - photos.length, 1)}
          loader={() => context.loadGalleryAssets({ limit: 200 })}
          onImport={importGallery}
          onCancel={closeGallery}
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
