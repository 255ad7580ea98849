// One asset of the gallery grid: its picture, its details and its actions.
import { useState } from 'react';
import { isRealPath, type AssetRecord } from '../../runtime/records';
import {
  assetFileLabel,
  assetKindLabel,
  assetProviderTaskId,
  assetRatio,
  assetResolution,
  assetToolName,
} from '../../runtime/gallery/galleryModel';

function Thumbnail({ asset }: { asset: AssetRecord }) {
  // A new address gets a new try.
  const [brokenUri, setBrokenUri] = useState<string | null>(null);
  const broken = brokenUri === asset.uri;
  if (asset.type === 'video')
    return (
      <span className="gallery-thumb-symbol" aria-hidden="true">
        ▶
      </span>
    );
  // Exported documents (the ROI report) have no picture to draw.
  if (asset.type === 'document') return <span className="gallery-thumb-symbol">{asset.format || '文档'}</span>;
  if (!asset.uri || broken) return <span className="gallery-thumb-symbol missing">无法显示</span>;
  // Lazy: with thousands of assets only the cards on screen fetch their picture.
  return (
    <img src={asset.uri} alt={asset.title} loading="lazy" decoding="async" onError={() => setBrokenUri(asset.uri)} />
  );
}

interface GalleryCardProps {
  asset: AssetRecord;
  selected: boolean;
  missing: boolean;
  providerLabel: string;
  onToggle: () => void;
  onPreview: () => void;
  onOpen: () => void;
  onRelocate: () => void;
  onRemove: () => void;
}

export function GalleryCard({
  asset,
  selected,
  missing,
  providerLabel,
  onToggle,
  onPreview,
  onOpen,
  onRelocate,
  onRemove,
}: GalleryCardProps) {
  const realPath = isRealPath(asset.filePath);
  const canOpen = realPath && !missing;
  const spec = [assetRatio(asset), assetResolution(asset)].filter(Boolean).join(' / ');
  const providerTask = assetProviderTaskId(asset);
  const fileLabel = assetFileLabel(asset, missing);
  return (
    <li className={`gallery-card${selected ? ' selected' : ''}${missing ? ' missing' : ''}`} data-asset-id={asset.id}>
      <label className="gallery-select" title={selected ? '取消选择' : '选择资产'}>
        <input type="checkbox" checked={selected} onChange={onToggle} aria-label={selected ? '取消选择' : '选择资产'} />
      </label>
      <button type="button" className="gallery-thumb" title="预览" onClick={onPreview}>
        <Thumbnail asset={asset} />
      </button>
      <div className="gallery-card-body">
        <h3 title={asset.title}>{asset.title}</h3>
        <p className="gallery-card-sub">{asset.productName || assetToolName(asset) || '未记录商品名'}</p>
        <div className="tag-row">
          <span className="tag">{assetKindLabel(asset)}</span>
          <span className="tag">{assetToolName(asset)}</span>
          <span className="tag">{providerLabel}</span>
          {spec && <span className="tag">{spec}</span>}
        </div>
        {providerTask && <p className="gallery-card-sub">API 任务：{providerTask}</p>}
        <span className={`file-label${missing || !realPath ? ' missing' : ''}`} title={asset.filePath || asset.uri}>
          {fileLabel}
        </span>
      </div>
      <div className="gallery-card-actions">
        {missing && (
          <button type="button" title="重新选择本地文件路径" onClick={onRelocate}>
            定位
          </button>
        )}
        <button
          type="button"
          disabled={!canOpen}
          title={canOpen ? '在文件管理器中定位' : '文件缺失或没有可打开的本地文件路径'}
          onClick={onOpen}
        >
          打开
        </button>
        <button type="button" onClick={onRemove}>
          移除
        </button>
      </div>
    </li>
  );
}
