// The gallery's preview of one asset, stepping through the list it was opened from.
import { useEffect, useRef } from 'react';
import { localTime } from '../../core/localTime';
import { isRealPath, type AssetRecord } from '../../runtime/records';
import {
  assetCost,
  assetProviderTaskId,
  assetRatio,
  assetResolution,
  assetToolName,
} from '../../runtime/gallery/galleryModel';

interface PreviewDialogProps {
  asset: AssetRecord;
  index: number;
  total: number;
  missing: boolean;
  providerLabel: string;
  platformNames: Readonly<Record<string, string>>;
  onClose: () => void;
  onStep: (delta: number) => void;
  onOpen: () => void;
  onRelocate: () => void;
}

export function PreviewDialog({
  asset,
  index,
  total,
  missing,
  providerLabel,
  platformNames,
  onClose,
  onStep,
  onOpen,
  onRelocate,
}: PreviewDialogProps) {
  const realPath = isRealPath(asset.filePath);
  const or = (value: unknown) =>
    typeof value === 'string' && value.trim() !== '' ? value : typeof value === 'number' ? String(value) : '未记录';
  const spec = [assetRatio(asset), assetResolution(asset)].filter(Boolean).join(' / ');
  const cost = assetCost(asset);
  const items: Array<[string, string]> = [
    ['生成工具', assetToolName(asset)],
    ['类型', asset.type === 'video' ? '视频' : asset.type === 'document' ? '文档' : '图片'],
    ['来源', asset.source === 'export' ? '导出产物' : '生成产物'],
    ['商品', or(asset.productName)],
    ['记录平台', or(asset.platformId ? (platformNames[asset.platformId] ?? asset.platformId) : undefined)],
    ['模型', or(asset.modelName)],
    ['API 任务', or(assetProviderTaskId(asset))],
    ['生成规格', or(spec)],
    ['成本估算', or(cost)],
    ['本地路径', realPath ? (asset.filePath as string) : '无本地文件路径'],
  ];
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => closeButton.current?.focus(), []);
  return (
    <div
      className="modal-backdrop"
      role="presentation"
      onKeyDown={(event) => {
        if (total > 1 && event.key === 'ArrowLeft') onStep(-1);
        if (total > 1 && event.key === 'ArrowRight') onStep(1);
      }}
    >
      <div className="modal gallery-preview" role="dialog" aria-modal="true" aria-label={asset.title}>
        <header className="modal-header">
          <div>
            <h2>{asset.title}</h2>
            <p>
              {[assetToolName(asset), providerLabel, localTime(asset.createdAt), `${index + 1}/${total}`].join(' · ')}
            </p>
          </div>
          <button type="button" ref={closeButton} onClick={onClose} aria-label="关闭预览">
            关闭
          </button>
        </header>
        <div className="gallery-preview-media">
          {asset.type === 'video' ? (
            <video src={asset.uri} controls />
          ) : asset.type === 'document' ? (
            <span className="gallery-thumb-symbol">{asset.format || '文档'}</span>
          ) : (
            <button type="button" className="gallery-preview-image" title="关闭预览" onClick={onClose}>
              {asset.uri ? (
                <img src={asset.uri} alt={asset.title} />
              ) : (
                <span className="gallery-thumb-symbol missing">无法显示</span>
              )}
            </button>
          )}
          {total > 1 && (
            <div className="gallery-preview-nav">
              <button type="button" onClick={() => onStep(-1)}>
                上一张
              </button>
              <button type="button" onClick={() => onStep(1)}>
                下一张
              </button>
            </div>
          )}
        </div>
        <dl className="gallery-preview-info">
          {items.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        <footer className="modal-actions">
          {(missing || !realPath) && (
            <button type="button" onClick={onRelocate}>
              重新定位
            </button>
          )}
          <button type="button" disabled={!realPath || missing} onClick={onOpen}>
            打开文件位置
          </button>
        </footer>
      </div>
    </div>
  );
}
