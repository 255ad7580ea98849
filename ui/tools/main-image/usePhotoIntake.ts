// Taking product photos into the image-set tool: files picked or dropped, pictures from the gallery, removal,
// each with its notice and log entry. The intake loop itself is the picture tools' shared one.
import { createToolLogEntry } from '../../providers/routing';
import type { AssetRecord } from '../../runtime/records';
import { referenceFromGalleryAsset } from '../shared/intake';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { useReferenceIntake } from '../shared/useReferenceIntake';
import type { ImageSetEnvironment, ImageSetLog } from './imageSetEnvironment';
import type { ImageSetState } from './imageSetState';
import { addPhotos, addedPhotosNotice, photoKey } from './mainImageModel';
import { SUITE_TOOL_ID, SUITE_TOOL_NAME } from './suiteRun';

/** The product photos are the tool's one intake target. */
type PhotoTarget = 'photos';

export function usePhotoIntake(
  context: ToolRuntimeContext,
  state: ImageSetState,
  environment: ImageSetEnvironment,
  log: ImageSetLog,
) {
  const { photos, setPhotos, setNotice } = state;
  const { limit } = environment;

  const importAssets = (assets: AssetRecord[]) => {
    const merged = addPhotos(
      photos,
      assets.map((asset) => referenceFromGalleryAsset(asset)),
      limit,
    );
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

  const { fileInput, ...intake } = useReferenceIntake<PhotoTarget>({
    context,
    toolId: SUITE_TOOL_ID,
    toolName: SUITE_TOOL_NAME,
    eventPrefix: 'image_suite',
    source: 'MainImageTool',
    readFailure: '图片读取失败。',
    noPictureMessage: '商品主体图上传未发现可用图片文件',
    noPictureNotice: (offered) => offered.map((file) => `已跳过非图片文件：${file.name}`).join(' '),
    notify: setNotice,
    log,
    defaultTarget: 'photos',
    refuse: () => {
      if (photos.length < limit) return false;
      setNotice(`当前模型最多上传 ${limit} 张图片，请先删除部分图片。`);
      log('image_suite.reference_upload_blocked', '商品主体图上传被阻止，已达到数量上限', 'warning');
      return true;
    },
    choose: (pictures) => {
      const present = new Set(photos.map(photoKey));
      const fresh = pictures.filter(
        (file) => !present.has(photoKey({ name: file.name, size: file.size, mime: file.type })),
      );
      if (fresh.length > 0) return fresh;
      setNotice('图片已存在，未重复添加。');
      log('image_suite.reference_upload_skipped', '商品主体图上传全部为重复图片', 'warning');
      return undefined;
    },
    room: () => Math.max(0, limit - photos.length),
    accept: (taken, { offered, pictures, chosen }) => {
      const room = Math.max(0, limit - photos.length);
      const merged = addPhotos(photos, taken, limit);
      const duplicates = pictures.length - chosen.length;
      const truncated = chosen.length - Math.min(chosen.length, room);
      setPhotos(merged.photos);
      setNotice(addedPhotosNotice(merged.added, duplicates, truncated));
      log('image_suite.reference_uploaded', '图片已添加到电商套图生成', 'info', {
        acceptedCount: merged.added,
        duplicateCount: duplicates,
        truncatedCount: truncated,
        nonImageCount: offered.length - pictures.length,
        fileNames: taken.map((photo) => photo.name),
      });
    },
    importAssets,
  });

  const openChooser = () => {
    if (photos.length >= limit) {
      setNotice(`商品主体图最多 ${limit} 张，请先删除部分图片。`);
      log('image_suite.reference_picker_blocked', '商品主体图选择器未打开，已达到数量上限', 'warning');
      return;
    }
    log('image_suite.reference_picker_opened', '商品主体图选择器已打开');
    intake.chooseFile('photos');
  };
  const openGallery = () => {
    if (photos.length >= limit) {
      setNotice(`商品主体图最多 ${limit} 张，请先删除部分图片。`);
      log('image_suite.gallery_picker_blocked', '画廊商品主体图选择器未打开，已达到数量上限', 'warning');
      return;
    }
    log('image_suite.gallery_picker_opened', '画廊商品主体图选择器已打开');
    intake.openGallery('photos');
  };
  const removePhoto = (id: string) => {
    const removed = photos.find((photo) => photo.id === id);
    if (removed?.previewUrl.startsWith('blob:')) URL.revokeObjectURL(removed.previewUrl);
    setPhotos(photos.filter((photo) => photo.id !== id));
    log('image_suite.reference_removed', '商品主体图已从电商套图生成移除');
  };

  return {
    fileInput,
    galleryOpen: intake.galleryTarget !== null,
    closeGallery: intake.closeGallery,
    onPick: intake.onPick,
    onDrop: intake.dropOn('photos'),
    openChooser,
    openGallery,
    importGallery: intake.importGallery,
    removePhoto,
  };
}
