// The marketing tool's picture preview: results open as a list the user can step through (wrapping
// around, as in the gallery); a reference opens alone.
import { useEffect } from 'react';

export interface PreviewPicture {
  uri: string;
  title: string;
}

/** The position `delta` steps away from `index` in a list of `total`, wrapping at both ends. */
export const wrapIndex = (index: number, delta: number, total: number) => (total > 0 ? (((index + delta) % total) + total) % total : 0);

/** The ready results as a preview list, opened at the clicked one; nothing when that one is not ready. */
export function resultPreview(slots: readonly { id: string; title: string; state: string; sourceUrl?: string }[], slotId: string): { pictures: PreviewPicture[]; index: number } | null {
  const ready = slots.filter((slot) => slot.state === 'ready' && slot.sourceUrl);
  const index = ready.findIndex((slot) => slot.id === slotId);
  return index < 0 ? null : { pictures: ready.map((slot) => ({ uri: slot.sourceUrl as string, title: slot.title })), index };
}

export function MarketingPreviewDialog({ pictures, index, onMove, onClose }: { pictures: readonly PreviewPicture[]; index: number; onMove: (index: number) => void; onClose: () => void }) {
  const picture = pictures[index];
  const several = pictures.length > 1;
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
      else if (several && event.key === 'ArrowLeft') onMove(wrapIndex(index, -1, pictures.length));
      else if (several && event.key === 'ArrowRight') onMove(wrapIndex(index, 1, pictures.length));
    };
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, [index, onClose, onMove, pictures.length, several]);
  if (!picture) return null;
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div className="modal preview-dialog" role="dialog" aria-label="营销生图预览" onClick={(event) => event.stopPropagation()}>
        <h4>{picture.title}</h4>
        <img src={picture.uri} alt={picture.title} />
        {several && (
          <div className="modal-actions">
            <span className="muted">
              {index + 1}/{pictures.length}
            </span>
            <button type="button" onClick={() => onMove(wrapIndex(index, -1, pictures.length))}>
              上一张
            </button>
            <button type="button" onClick={() => onMove(wrapIndex(index, 1, pictures.length))}>
              下一张
            </button>
          </div>
        )}
        <button type="button" onClick={onClose}>
          关闭预览
        </button>
      </div>
    </div>
  );
}
