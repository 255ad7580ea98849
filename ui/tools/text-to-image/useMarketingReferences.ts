// The marketing-image tool's reference pictures: picked, dropped or pasted files and gallery imports (taking
// the tool to image-to-image), the gallery picker and removal, all refused while a run is active.
import type { Dispatch, SetStateAction } from 'react';
import { createToolLogEntry } from '../../providers/routing';
import { isReusableGalleryImage, referenceFromGalleryAsset } from '../shared/intake';
import type { ReferenceImage } from '../shared/pipeline';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { useReferenceIntake } from '../shared/useReferenceIntake';
import { MARKETING_TOOL_ID, MARKETING_TOOL_NAME, MAX_REFERENCES, type MarketingMode } from './marketingModel';
import type { MarketingLog } from './useMarketingLog';

export interface MarketingReferencesOptions {
  context: ToolRuntimeContext;
  references: readonly ReferenceImage[];
  setReferences: Dispatch<SetStateAction<ReferenceImage[]>>;
  setMode: (mode: MarketingMode) => void;
  /** Refuses while a run is active (and says why). */
  busy: () => boolean;
  log: MarketingLog;
  setNotice: (notice: string) => void;
}

export function useMarketingReferences({
  context,
  references,
  setReferences,
  setMode,
  busy,
  log,
  setNotice,
}: MarketingReferencesOptions) {
  const { fileInput, ...intake } = useReferenceIntake<'references'>({
    context,
    toolId: MARKETING_TOOL_ID,
    toolName: MARKETING_TOOL_NAME,
    eventPrefix: 'marketing_image',
    source: 'MarketingImageTool',
    readFailure: '营销生图参考图读取失败，请检查图片文件或本地工作区。',
    noPictureMessage: '营销生图上传文件中没有可用图片',
    notify: setNotice,
    log,
    defaultTarget: 'references',
    refuse: busy,
    choose: (pictures) => {
      if (MAX_REFERENCES - references.length > 0) return pictures;
      setNotice(`最多只能上传 ${MAX_REFERENCES} 张参考图。`);
      log('marketing_image.reference_upload_blocked', '营销生图参考图上传被阻止：超过数量上限', 'warning');
      return undefined;
    },
    room: () => MAX_REFERENCES - references.length,
    accept: (taken) => {
      setReferences((current) => [...current, ...taken].slice(0, MAX_REFERENCES));
      setMode('image');
      setNotice(`已添加 ${taken.length} 张参考图，并切换到图生图模式。`);
      log('marketing_image.references_uploaded', '营销生图参考图已上传', 'info', { acceptedCount: taken.length });
    },
    importAssets: (assets) => {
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
          metadata: {
            role: 'reference',
            assetIds: taken.map((reference) => reference.id),
            importedCount: taken.length,
          },
        }),
      ]);
    },
  });
  const openGallery = () => {
    if (busy()) return;
    log('marketing_image.gallery_picker_opened', '营销生图画廊选择器已打开');
    intake.openGallery('references');
  };
  const removeReference = (id: string) => {
    if (busy()) return;
    const removed = references.find((reference) => reference.id === id);
    if (removed?.previewUrl.startsWith('blob:')) URL.revokeObjectURL(removed.previewUrl);
    setReferences((current) => current.filter((reference) => reference.id !== id));
    setNotice('参考图已移除。');
    log('marketing_image.reference_removed', '营销生图参考图已移除');
  };

  return { fileInput, intake, openGallery, removeReference };
}
