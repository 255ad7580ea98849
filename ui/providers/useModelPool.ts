// The view of a card's model pool: its filters, the rows they show, and how many of those are rendered.
import { useMemo, useState } from 'react';
import type { ProviderConfig } from './catalog';
import { filterPool, poolRows, type PoolFilters, type PoolRow } from './providerSettingsModel';

/** Rows rendered at once; the rest follow on request so a list of thousands of models never blocks the page. */
export const POOL_PAGE = 300;

export interface ModelPoolView {
  filters: PoolFilters;
  /** Changes the filters and starts again with the first page of rows. */
  changeFilters: (patch: Partial<PoolFilters>) => void;
  /** Every model of the provider; empty while the card is collapsed. */
  rows: PoolRow[];
  /** The rows the filters let through. */
  shown: PoolRow[];
  /** The shown rows rendered now. */
  visible: PoolRow[];
  showMore: () => void;
  /** Renders only the first page again. */
  resetLimit: () => void;
}

export function useModelPool(provider: ProviderConfig, expanded: boolean): ModelPoolView {
  const [filters, setFilters] = useState<PoolFilters>({ search: '', type: 'all', state: 'all' });
  const [limit, setLimit] = useState(POOL_PAGE);
  const rows = useMemo(() => (expanded ? poolRows(provider) : []), [expanded, provider]);
  const shown = useMemo(() => filterPool(rows, filters), [rows, filters]);
  return {
    filters,
    changeFilters: (patch) => {
      setFilters((current) => ({ ...current, ...patch }));
      setLimit(POOL_PAGE);
    },
    rows,
    shown,
    visible: shown.slice(0, limit),
    showMore: () => setLimit((current) => current + POOL_PAGE * 4),
    resetLimit: () => setLimit(POOL_PAGE),
  };
}
