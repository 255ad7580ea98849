// The all-marketplace comparison as a spreadsheet: one line per marketplace in rank order, the figures in the
// comparison currency and in the marketplace's own, what a row still lacks, and the fee template's check date.
import type { CompareRow } from '../marketplaceCompare';
import type { SheetTable } from './sheetBytes';

const rounded = (value: number | undefined, digits: number): number | string => {
  if (value === undefined || !Number.isFinite(value)) return '';
  const scale = 10 ** digits;
  return Math.round(value * scale) / scale;
};

/** Ranked rows first (best first), then the rows still missing an input, as the panel shows them. */
export function compareSheetTable(rows: readonly CompareRow[], baseCurrency: string): SheetTable {
  return {
    columns: [
      { key: 'rank', label: '排名' },
      { key: 'name', label: '平台' },
      { key: 'netProfit', label: `净利润 / 单（${baseCurrency}）` },
      { key: 'profitMargin', label: '利润率（%）' },
      { key: 'roi', label: 'ROI' },
      { key: 'breakEvenRoas', label: '后台保本 ROI' },
      { key: 'breakEvenAdSpend', label: `保本广告费 / 单（${baseCurrency}）` },
      { key: 'currency', label: '平台币种' },
      { key: 'ownNetProfit', label: '净利润 / 单（平台币种）' },
      { key: 'price', label: '售价（平台币种）' },
      { key: 'notice', label: '缺少' },
      { key: 'verifiedAt', label: '费率核验日期' },
      { key: 'freshness', label: '费率时效' },
      { key: 'source', label: '费率来源' },
    ],
    rows: rows.map((row) => ({
      rank: row.rank > 0 ? row.rank : '',
      name: row.name,
      netProfit: rounded(row.netProfit, 2),
      profitMargin: rounded(row.profitMargin === undefined ? undefined : row.profitMargin * 100, 2),
      roi: row.roiText ?? '',
      breakEvenRoas: row.breakEvenRoasText ?? '',
      breakEvenAdSpend: rounded(row.breakEvenAdSpend, 2),
      currency: row.currency.code,
      ownNetProfit: rounded(row.result?.netProfit, 2),
      price: rounded(row.values.price, 2),
      notice: row.state === 'ready' ? '' : row.notice,
      verifiedAt: row.template.lastVerifiedAt,
      freshness: row.freshness.warning || row.freshness.text,
      source: row.template.sourceUrl,
    })),
  };
}
