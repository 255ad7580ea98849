// The gallery's confirmation for removing one asset or the selected ones, with or without their files.
import { isRealPath, type AssetRecord } from '../../runtime/records';

export interface RemoveDialog {
  assets: AssetRecord[];
  batch: boolean;
  deleteFiles: boolean;
  busy: boolean;
}

interface RemovalDialogProps {
  dialog: RemoveDialog;
  onToggleFiles: (deleteFiles: boolean) => void;
  onCancel: () => void;
  onConfirm: () => void;
}

export function RemovalDialog({ dialog, onToggleFiles, onCancel, onConfirm }: RemovalDialogProps) {
  const { assets, batch, deleteFiles, busy } = dialog;
  const withFiles = assets.filter((asset) => isRealPath(asset.filePath)).length;
  const single = assets[0];
  const canDelete = withFiles > 0;
  const boxTitle = canDelete
    ? '同时删除工作区内的本地文件'
    : batch
      ? '所选资产没有可删除的本地文件'
      : '没有可删除的本地文件路径';
  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal" role="dialog" aria-modal="true" aria-label={batch ? '批量移除画廊产物' : '移除画廊产物'}>
        <header className="modal-header">
          <div>
            <h2>{batch ? '批量移除画廊产物' : '移除画廊产物'}</h2>
            {batch ? (
              <p>
                已选择 {assets.length} 个产物，可删除本地文件 {withFiles} 个。
              </p>
            ) : (
              <p>{single?.title}</p>
            )}
          </div>
        </header>
        {!batch && single && (
          <p className="gallery-remove-path">
            本地路径：{isRealPath(single.filePath) ? single.filePath : '无本地文件路径'}
          </p>
        )}
        <label className="gallery-remove-files" title={boxTitle}>
          <input
            type="checkbox"
            checked={deleteFiles && canDelete}
            disabled={!canDelete || busy}
            onChange={(event) => onToggleFiles(event.target.checked)}
          />
          同时删除本地文件
        </label>
        <p className="gallery-remove-note">
          {batch
            ? '批量操作默认只删除画廊索引；勾选后会逐个删除应用数据目录或当前工作区内的对应文件，失败项会写入系统日志。'
            : '默认只从画廊索引移除，不删除磁盘文件；勾选后会删除应用数据目录或当前工作区内的对应文件。'}
        </p>
        <footer className="modal-actions">
          <button type="button" disabled={busy} onClick={onCancel}>
            取消
          </button>
          <button type="button" className="primary" disabled={busy} autoFocus onClick={onConfirm}>
            {busy ? '处理中' : deleteFiles && canDelete ? '移除并删除文件' : '仅移除记录'}
          </button>
        </footer>
      </div>
    </div>
  );
}
