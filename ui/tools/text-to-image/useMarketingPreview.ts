// The marketing-image tool's picture preview: a result among all ready results of the run, or one reference
// picture when it still has a local preview.
import { useCallback, useState } from 'react';
import { resultPreview, type PreviewPicture } from '../shared/PreviewDialog';
import type { ReferenceImage } from '../shared/pipeline';
import { isRemoteReusable } from './marketingReferences';
import type { ResultSlot } from './marketingSlots';
import type { MarketingLog } from './useMarketingLog';

/** Current time for expiry checks. */
const clockNow = (): number => Date.now();

export function useMarketingPreview(
  slots: readonly ResultSlot[],
  log: MarketingLog,
  setNotice: (notice: string) => void,
) {
  const [preview, setPreview] = useState<{ pictures: PreviewPicture[]; index: number } | null>(null);
  // A result opens among all ready results so the user can step through the run.
  const openResultPreview = (slotId: string) => {
    const opened = resultPreview(slots, slotId);
    if (opened) setPreview(opened);
  };
  const movePreview = useCallback(
    (index: number) => setPreview((current) => (current ? { ...current, index } : current)),
    [],
  );
  const closePreview = useCallback(() => setPreview(null), []);
  const previewReference = (reference: ReferenceImage) => {
    if (!reference.previewUrl) {
      const message =
        reference.remoteUrl && !isRemoteReusable(reference, clockNow())
          ? '该参考图远程 URL 已过期且没有本地预览，请重新上传。'
          : '该参考图没有可用本地预览，生成时会尝试复用有效远程 URL。';
      setNotice(message);
      log('marketing_image.reference_preview_blocked', '营销生图参考图预览被阻止', 'warning');
      return;
    }
    setPreview({ pictures: [{ uri: reference.previewUrl, title: reference.name }], index: 0 });
    log('marketing_image.reference_preview_opened', '营销生图参考图预览已打开');
  };

  return { preview, openResultPreview, movePreview, closePreview, previewReference };
}
