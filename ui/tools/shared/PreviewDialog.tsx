// A picture preview over the tool: a list the user steps through (buttons or arrow keys, wrapping at both
// ends) and closes with Escape, the close button or a click beside the dialog. Label and texts come from the
// tool, which may also keep Escape from closing it.
import { useEffect } from 'react';

export interface PreviewPicture {
  uri: string;
  title: string;
}

export interface PreviewTexts {
  previous: string;
  next: string;
  close: string;
}

export const DEFAULT_PREVIEW_LABEL = '营销生图预览';
export const DEFAULT_PREVIEW_TEXTS: PreviewTexts = { previous: '上一张', next: '下一张', close: '关闭预览' };

/** The position `delta` steps away from `index` in a list of `total`, wrapping at both ends. */
export const wrapIndex = (index: number, delta: number, total: number) =>
  total > 0 ? (((index + delta) % total) + total) % total : 0;

/** The ready results as a preview list, opened at the clicked one; nothing when that one is not ready. */
export function resultPreview(
  slots: readonly { id: string; title: string; state: string; sourceUrl?: string }[],
  slotId: string,
): { pictures: PreviewPicture[]; index: number } | null {
  const ready = slots.filter((slot) => slot.state === 'ready' && slot.sourceUrl);
  const index = ready.findIndex((slot) => slot.id === slotId);
  if (index < 0) return null;
  return { pictures: ready.map((slot) => ({ uri: slot.sourceUrl as string, title: slot.title })), index };
}

export interface PreviewDialogProps {
  pictures: readonly PreviewPicture[];
  index: number;
  onMove: (index: number) => void;
  onClose: () => void;
  /** The dialog's accessible name: fixed, or taken from the picture shown. */
  label?: string | ((picture: PreviewPicture) => string);
  /** The picture's title as a heading above it. */
  showTitle?: boolean;
  /** "2/5" beside the stepping buttons. */
  showPosition?: boolean;
  texts?: Partial<PreviewTexts>;
  /** Whether Escape closes the preview; the close button and a click beside it always do. */
  closeOnEscape?: boolean;
}

export function PreviewDialog({
  pictures,
  index,
  onMove,
  onClose,
  label = DEFAULT_PREVIEW_LABEL,
  showTitle = true,
  showPosition = true,
  texts,
  closeOnEscape = true,
}: PreviewDialogProps) {
  const picture = pictures[index];
  const several = pictures.length > 1;
  const { previous, next, close } = { ...DEFAULT_PREVIEW_TEXTS, ...texts };
  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (closeOnEscape && event.key === 'Escape') onClose();
      else if (several && event.key === 'ArrowLeft') onMove(wrapIndex(index, -1, pictures.length));
      else if (several && event.key === 'ArrowRight') onMove(wrapIndex(index, 1, pictures.length));
    };
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, [closeOnEscape, index, onClose, onMove, pictures.length, several]);
  if (!picture) return null;
  const name = typeof label === 'function' ? label(picture) : label;
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div
        className="modal preview-dialog"
        role="dialog"
        aria-label={name}
        onClick={(event) => event.stopPropagation()}
      >
        {showTitle && <h4>{picture.title}</h4>}
        <img src={picture.uri} alt={picture.title} />
        {several && (
          <div className="modal-actions">
            {showPosition && (
              <span className="muted">
                {index + 1}/{pictures.length}
              </span>
            )}
            <button type="button" onClick={() => onMove(wrapIndex(index, -1, pictures.length))}>
              {previous}
            </button>
            <button type="button" onClick={() => onMove(wrapIndex(index, 1, pictures.length))}>
              {next}
            </button>
          </div>
        )}
        <button type="button" onClick={onClose}>
          {close}
        </button>
      </div>
    </div>
  );
}
