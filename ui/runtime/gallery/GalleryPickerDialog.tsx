// The dialog through which a tool takes earlier pictures from the gallery as references: reusable images with a
// file on disk, searchable, at most `max` chosen, handed over in the order they were chosen.
import { useEffect, useEffectEvent, useMemo, useState } from 'react';
import { errorText } from '../../core/providerFailures';
import type { AssetRecord } from '../records';
import { queryRecords } from '../recordsByKind';
import { isReusableReference } from './galleryModel';
import './gallery.css';

export interface GalleryPickerDialogProps {
  title: string;
  max: number;
  /** Held assets, used when no loader is given. */
  assets?: readonly AssetRecord[];
  /** Reads the assets to choose from (the tool runtime context's gallery loader). */
  loader?: () => Promise<AssetRecord[]>;
  onImport: (assets: AssetRecord[]) => void;
  onCancel: () => void;
}

/** A gallery loader over the database: the newest image assets, normalised. */
export async function loadGalleryImages(
  options: { limit?: number; offset?: number; createdAfter?: string } = {},
): Promise<AssetRecord[]> {
  return queryRecords('asset', {
    limit: options.limit ?? 200,
    offset: options.offset ?? 0,
    createdAfter: options.createdAfter,
    assetCategory: 'image',
    sort: 'newest',
  });
}

export function pickerMatches(asset: AssetRecord, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === '') return true;
  return [asset.title, asset.productName, asset.toolName, asset.modelName, asset.providerId, asset.filePath].some(
    (value) => typeof value === 'string' && value.toLowerCase().includes(needle),
  );
}

export function GalleryPickerDialog({ title, max, assets, loader, onImport, onCancel }: GalleryPickerDialogProps) {
  const [loaded, setLoaded] = useState<AssetRecord[] | null>(loader ? null : [...(assets ?? [])]);
  const [failure, setFailure] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [chosen, setChosen] = useState<string[]>([]);
  const cancel = useEffectEvent(onCancel);

  useEffect(() => {
    if (!loader) return undefined;
    let active = true;
    loader()
      .then((list) => {
        if (active) setLoaded(list);
      })
      .catch((error: unknown) => {
        if (active) setFailure(errorText(error));
      });
    return () => {
      active = false;
    };
  }, [loader]);

  useEffect(() => {
    const listener = (event: KeyboardEvent) => {
      if (event.key === 'Escape') cancel();
    };
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, []);

  const reusable = useMemo(() => (loaded ?? []).filter(isReusableReference), [loaded]);
  const shown = useMemo(() => reusable.filter((asset) => pickerMatches(asset, search)), [reusable, search]);
  const limit = Math.max(1, Math.floor(max));
  const full = chosen.length >= limit;

  const toggle = (id: string) =>
    setChosen((current) =>
      current.includes(id)
        ? current.filter((item) => item !== id)
        : current.length >= limit
          ? current
          : [...current, id],
    );
  const confirm = () => {
    const byId = new Map(reusable.map((asset) => [asset.id, asset]));
    onImport(chosen.flatMap((id) => (byId.has(id) ? [byId.get(id) as AssetRecord] : [])));
  };

  let body;
  if (failure !== null) body = <p className="empty-state">画廊素材读取失败：{failure}</p>;
  else if (loaded === null) body = <p className="loading-state">正在读取本地画廊素材...</p>;
  else if (reusable.length === 0) body = <p className="empty-state">画廊里暂无可复用的本地图片素材。</p>;
  else if (shown.length === 0) body = <p className="empty-state">没有符合搜索条件的素材。</p>;
  else
    body = (
      <ul className="gallery-grid gallery-picker-grid">
        {shown.map((asset) => {
          const selected = chosen.includes(asset.id);
          const disabled = !selected && full;
          return (
            <li key={asset.id} className={`gallery-card${selected ? ' selected' : ''}`} data-asset-id={asset.id}>
              <button
                type="button"
                className="gallery-thumb"
                aria-pressed={selected}
                disabled={disabled}
                title={disabled ? `最多选择 ${limit} 张` : asset.title}
                onClick={() => toggle(asset.id)}
              >
                <img src={asset.uri} alt={asset.title} loading="lazy" decoding="async" />
              </button>
              <div className="gallery-card-body">
                <h3>{asset.title}</h3>
                <p className="gallery-card-sub">{asset.productName || asset.toolName || '画廊素材'}</p>
              </div>
            </li>
          );
        })}
      </ul>
    );

  return (
    <div className="modal-backdrop" role="presentation">
      <div className="modal gallery-picker" role="dialog" aria-modal="true" aria-label={title}>
        <header className="modal-header">
          <div>
            <h2>{title}</h2>
            <p>
              仅显示有本地文件路径的图片素材。已选择 {chosen.length}/{limit} 张。
            </p>
          </div>
        </header>
        <input
          className="search-input gallery-picker-search"
          type="search"
          value={search}
          placeholder="搜索素材标题、商品名、工具、模型或路径"
          aria-label="搜索画廊素材"
          onChange={(event) => setSearch(event.target.value)}
        />
        {body}
        <footer className="modal-actions">
          <button type="button" onClick={onCancel}>
            取消
          </button>
          <button type="button" className="primary" disabled={chosen.length === 0} onClick={confirm}>
            导入 {chosen.length} 张
          </button>
        </footer>
      </div>
    </div>
  );
}
