import { useState } from 'react';

export interface PaginationProps {
  page: number;
  pages: number;
  total: number;
  pageSize: number;
  onChange: (page: number) => void;
}

/** Page bar: range shown, first/previous, a page-number field, next/last. */
export function Pagination({ page, pages, total, pageSize, onChange }: PaginationProps) {
  const [field, setField] = useState(String(page));
  // A page change from outside shows the new number in the field.
  const [fieldPage, setFieldPage] = useState(page);
  if (fieldPage !== page) {
    setFieldPage(page);
    setField(String(page));
  }

  const first = total === 0 ? 0 : (page - 1) * pageSize + 1;
  const last = Math.min(total, page * pageSize);

  const apply = () => {
    const value = Number(field.trim());
    if (field.trim() === '' || !Number.isFinite(value)) {
      setField(String(page));
      return;
    }
    const next = Math.min(pages, Math.max(1, Math.floor(value)));
    setField(String(next));
    if (next !== page) onChange(next);
  };

  return (
    <nav className="pagination" aria-label="分页">
      <span className="pagination-range">
        {first}-{last} / {total}
      </span>
      <button type="button" disabled={page <= 1} onClick={() => onChange(1)}>
        首页
      </button>
      <button type="button" disabled={page <= 1} onClick={() => onChange(page - 1)}>
        上一页
      </button>
      <label className="pagination-field">
        页码
        <input
          value={field}
          inputMode="numeric"
          onChange={(event) => setField(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === 'Enter') apply();
            if (event.key === 'Escape') setField(String(page));
          }}
        />
        / {pages}
      </label>
      <button type="button" disabled={page >= pages} onClick={() => onChange(page + 1)}>
        下一页
      </button>
      <button type="button" disabled={page >= pages} onClick={() => onChange(pages)}>
        末页
      </button>
    </nav>
  );
}
