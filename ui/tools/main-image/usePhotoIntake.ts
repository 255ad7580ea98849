// Taking product photos into the image-set tool: files picked or dropped, pictures from the gallery, removal,
// each with its notice and log entry.
import { useRef, useState, type ChangeEvent, type DragEvent } from 'react';
import { normalizeAppError } from '../../core/errors';
import { createToolLogEntry } from '../../providers/routing';
import type { AssetRecord } from '../../runtime/records';
import { referenceFromGalleryAsset, takeInReferenceFile } from '../shared/intake';
import type { ReferenceImage } from '../shared/pipeline';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import type { ImageSetEnvironment, ImageSetLog } from './imageSetEnvironment';
import type { ImageSetState } from './imageSetState';
import { addPhotos, addedPhotosNotice, photoKey } from './mainImageModel';
import { SUITE_TOOL_ID, SUITE_TOOL_NAME } from './suiteRun';

export function usePhotoIntake(
  context: ToolRuntimeContext,
  state: ImageSetState,
  environment: ImageSetEnvironment,
  log: ImageSetLog,
) {
  const { photos, setPhotos, setNotice } = state;
  const { limit, port } = environment;
  const [galleryOpen, setGalleryOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const handleFiles = async (files: File[]) => {
    if (photos.length >= limit) {
      setNotice(`当前模型最多上传 ${limit} 张图片，请先删除部分图片。`);
      log('image_suite.reference_upload_blocked', '商品主体图上传被阻止，已达到数量上限', 'warning');
      return;
    }
    const images = files.filter((file) => file.type === '' || file.type.startsWith('image/'));
    const skipped = files.filter((file) => !images.includes(file));
    if (images.length === 0) {
      setNotice(skipped.map((file) => `已跳过非图片文件：${file.name}`).join(' '));
      log('image_suite.reference_upload_skipped', '商品主体图上传未发现可用图片文件', 'warning');
      return;
    }
    const present = new Set(photos.map(photoKey));
    const fresh = images.filter((file) => !present.has(photoKey({ name: file.name, size: file.size, mime: file.type })));
    const duplicates = images.length - fresh.length;
    if (fresh.length === 0) {
      setNotice('图片已存在，未重复添加。');
      log('image_suite.reference_upload_skipped', '商品主体图上传全部为重复图片', 'warning');
      return;
    }
    const room = Math.max(0, limit - photos.length);
    const taken: ReferenceImage[] = [];
    for (const file of fresh.slice(0, room)) {
      try {
        const result = await takeInReferenceFile(port, file);
        if (!result.ok) {
          setNotice(result.message);
          continue;
        }
        taken.push({ ...result.reference, previewUrl: URL.createObjectURL(file) });
      } catch (error) {
        const message = normalizeAppError(error, { category: 'storage', fallbackMessage: '图片读取失败。' }).userMessage;
        setNotice(message);
        context.log([createToolLogEntry({ toolId: SUITE_TOOL_ID, toolName: SUITE_TOOL_NAME, level: 'error', category: 'storage', event: 'image_suite.reference_failed', message, source: 'MainImageTool.handleFiles' })]);
        return;
      }
    }
    if (taken.length === 0) return;
    const merged = addPhotos(photos, taken, limit);
    const truncated = fresh.length - Math.min(fresh.length, room);
    setPhotos(merged.photos);
    setNotice(addedPhotosNotice(merged.added, duplicates, truncated));
    log('image_suite.reference_uploaded', '图片已添加到电商套图生成', 'info', {
      acceptedCount: merged.added,
      duplicateCount: duplicates,
      truncatedCount: truncated,
      nonImageCount: skipped.length,
      fileNames: taken.map((photo) => photo.name),
    });
  };

  const onPick = (event: ChangeEvent<HTMLInputElement>) => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    void handleFiles(files);
  };
  const onDrop = (event: DragEvent<HTMLDivElement>) => {
    event.preventDefault();
    void handleFiles(Array.from(event.dataTransfer.files));
  };
  const openChooser = () => {
    if (photos.length >= limit) {
      setNotice(`商品主体图最多 ${limit} 张，请先删除部分图片。`);
      log('image_suite.reference_picker_blocked', '商品主体图选择器未打开，已达到数量上限', 'warning');
      return;
    }
    log('image_suite.reference_picker_opened', '商品主体图选择器已打开');
    fileInput.current?.click();
  };
  const openGallery = () => {
    if (photos.length >= limit) {
      setNotice(`商品主体图最多 ${limit} 张，请先删除部分图片。`);
      log('image_suite.gallery_picker_blocked', '画廊商品主体图选择器未打开，已达到数量上限', 'warning');
      return;
    }
    log('image_suite.gallery_picker_opened', '画廊商品主体图选择器已打开');
    setGalleryOpen(true);
  };
  const importGallery = (assets: AssetRecord[]) => {
    setGalleryOpen(false);
    const merged = addPhotos(photos, assets.map((asset) => referenceFromGalleryAsset(asset)), limit);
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
  const removePhoto = (id: string) => {
    const removed = photos.find((photo) => photo.id === id);
    if (removed?.previewUrl.startsWith('blob:')) URL.revokeObjectURL(removed.previewUrl);
    setPhotos(photos.filter((photo) => photo.id !== id));
    log('image_suite.reference_removed', '商品主体图已从电商套图生成移除');
  };

  return { galleryOpen, setGalleryOpen, fileInput, onPick, onDrop, openChooser, openGallery, importGallery, removePhoto };
}
