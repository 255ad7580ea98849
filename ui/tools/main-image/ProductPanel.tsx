// The product panel of the image-set tool: the product photos (picked, dropped or from the gallery), the
// product name and the brief.
import type { ChangeEvent, DragEvent, RefObject } from 'react';
import type { ReferenceImage } from '../shared/pipeline';

const ACCEPTED_TYPES = 'image/jpeg,image/png,image/webp,image/gif';

export interface ProductPanelProps {
  photos: readonly ReferenceImage[];
  limit: number;
  sizeLimitMb: number;
  productName: string;
  productBrief: string;
  fileInput: RefObject<HTMLInputElement | null>;
  setProductName: (value: string) => void;
  setProductBrief: (value: string) => void;
  onPick: (event: ChangeEvent<HTMLInputElement>) => void;
  onDrop: (event: DragEvent<HTMLDivElement>) => void;
  openChooser: () => void;
  openGallery: () => void;
  removePhoto: (id: string) => void;
}

export function ProductPanel(props: ProductPanelProps) {
  const { photos, limit, sizeLimitMb, productName, productBrief, fileInput } = props;
  const { setProductName, setProductBrief, onPick, onDrop, openChooser, openGallery, removePhoto } = props;
  return (
    <section className="panel">
      <div className="panel-header">
        <h3>产品信息</h3>
        <button
          type="button"
          onClick={openGallery}
          disabled={photos.length >= limit}
          title={photos.length >= limit ? '图片数量已达上限' : '从本地画廊选择商品主体图'}
        >
          从画廊
        </button>
      </div>
      <p className="muted">商品主体图用于锁定产品外观、颜色、材质、包装和标识。</p>
      <input
        ref={fileInput}
        type="file"
        accept={ACCEPTED_TYPES}
        multiple
        hidden
        onChange={onPick}
        data-testid="photo-input"
      />
      <div
        className="drop-zone"
        onDragOver={(event) => event.preventDefault()}
        onDrop={onDrop}
        onClick={photos.length === 0 ? openChooser : undefined}
      >
        {photos.length === 0 ? (
          <>
            <strong>上传商品主体图</strong>
            <span className="muted">
              必选，最多 {limit} 张，单张不超过 {sizeLimitMb}MB。
            </span>
          </>
        ) : (
          <div className="photo-grid">
            {photos.map((photo) => (
              <figure key={photo.id} className="photo-tile">
                <img src={photo.previewUrl} alt={photo.name} />
                <button
                  type="button"
                  aria-label="移除"
                  onClick={(event) => {
                    event.stopPropagation();
                    removePhoto(photo.id);
                  }}
                >
                  ×
                </button>
              </figure>
            ))}
            {photos.length < limit && (
              <button type="button" className="photo-tile" onClick={openChooser}>
                继续上传
              </button>
            )}
          </div>
        )}
      </div>
      <label>
        产品名称
        <input
          value={productName}
          placeholder="请输入产品名称"
          onChange={(event) => setProductName(event.target.value)}
          data-testid="product-name"
        />
      </label>
      <label>
        产品说明与生成要求
        <textarea
          value={productBrief}
          maxLength={1600}
          placeholder="请写商品卖点、材质/规格、颜色/SKU、目标人群、使用场景、想要的画面风格和禁止事项。例如：夏季防晒衣，白色/黑色两色，轻薄透气，适合通勤骑行，画面要清爽高级，不要夸大功效。"
          onChange={(event) => setProductBrief(event.target.value)}
        />
      </label>
    </section>
  );
}
