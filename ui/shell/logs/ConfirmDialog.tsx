// The confirmation asked before the logs page deletes local records.
import { useEscape } from './useEscape';

interface ConfirmDialogProps {
  text: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ text, onConfirm, onCancel }: ConfirmDialogProps) {
  useEscape(onCancel);
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal" role="alertdialog" aria-modal="true" aria-label="请确认">
        <p className="logs-confirm-text">{text}</p>
        <footer className="modal-actions">
          <button type="button" autoFocus onClick={onCancel}>
            取消
          </button>
          <button type="button" className="primary" onClick={onConfirm}>
            确认
          </button>
        </footer>
      </div>
    </div>
  );
}
