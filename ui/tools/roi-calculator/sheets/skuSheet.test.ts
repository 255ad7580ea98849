import { describe, expect, it } from 'vitest';
import { getPlatformProfile, platformDefaults, type PlatformProfile } from '../../../core/platformProfiles';
import { computeSkuRows, type SkuRow } from '../skuRows';
import { readSheetGrid, sheetBytes, sheetFormatOf, type SheetFormat } from './sheetBytes';
import { importedSkuRows, matchHeader, problemText, readSkuSheet, skuSheetTable } from './skuSheet';

const jd = getPlatformProfile('京东');
const amazon = getPlatformProfile('amazon');

const targetOf = (platform: PlatformProfile, header: string) => {
  const match = matchHeader(platform, [header]);
  const [column] = match.matched;
  if (!column) return match.results.length > 0 ? 'result' : 'ignored';
  return column.target.kind === 'field' ? column.target.field.key : column.target.kind;
};

describe('matching sheet headers to the form', () => {
  it.each([
    ['京东', '商品售价', 'price'],
    ['京东', ' 商品 售价 （元） ', 'price'],
    ['京东', '售价', 'price'],
    ['京东', 'PRICE', 'price'],
    ['京东', '物流履约成本（含包材）', 'shipping'],
    ['京东', '物流履约成本', 'shipping'],
    ['京东', '退款预留率 (%)', 'refundRate'],
    ['京东', '交易服务费率', 'transactionServiceFeeRate'],
    ['amazon', '商品售价 / Item price ($)', 'price'],
    ['amazon', 'item price', 'price'],
    ['amazon', 'Referral Fee', 'referralFeeRate'],
    ['京东', 'SKU', 'sku'],
    ['京东', 'sku 编码', 'sku'],
    ['京东', 'SKU/规格名', 'title'],
    ['京东', '规格名', 'title'],
    ['京东', '净利润', 'result'],
    ['京东', '库存', 'ignored'],
    ['京东', 'Referral Fee', 'ignored'],
  ])('%s reads "%s" as %s', (platformId, header, expected) => {
    expect(targetOf(getPlatformProfile(platformId), header)).toBe(expected);
  });

  it('keeps the first of two columns for the same field and lists the second as ignored', () => {
    const match = matchHeader(jd, ['商品售价', '售价', '备注']);
    expect(match.matched.map((column) => column.index)).toEqual([0]);
    expect(match.ignored).toEqual(['售价', '备注']);
    expect(match.missing.map((field) => field.key)).not.toContain('price');
  });
});

describe('reading a sheet into SKU rows', () => {
  it('names every unreadable cell by its sheet row and column and reads the rest', () => {
    const reading = readSkuSheet(jd, [
      ['SKU', '规格名', '售价', '商品成本', '退款预留率', '库存'],
      ['A-1', '标准款', '1,299', '80元', '5%', '12'],
      ['A-2', '套装款', 'abc', '60', '150', 'x'],
      ['A-3', '', '99', '七十', '', ''],
    ]);
    expect(reading.refusal).toBeUndefined();
    expect(reading.problems.map(problemText)).toEqual([
      '第 3 行 · 售价：abc 不是有效数字',
      '第 4 行 · 商品成本：七十 不是有效数字',
    ]);
    expect(reading.match.ignored).toEqual(['库存']);
    expect(reading.rows[0]).toMatchObject({ sheetRow: 2, sku: 'A-1', title: '标准款', warnings: [] });
    expect(reading.rows[0].values).toMatchObject({ price: 1299, cost: 80, refundRate: 5, shipping: 0 });
    // A number the form refuses is read, and named as it will be marked beside the field.
    expect(reading.rows[1].warnings).toEqual(['退款预留率：百分比字段必须在 0 到 100 之间']);
  });

  it.each([
    ['an empty file', [], '表格中没有数据行。'],
    ['a header alone', [['SKU', '商品售价']], '表格中没有数据行。'],
    [
      'no input column',
      [
        ['SKU', '库存'],
        ['A', '1'],
      ],
      /没有可识别的 SKU 参数列/,
    ],
  ])('refuses %s', (_name, grid, refusal) => {
    const reading = readSkuSheet(jd, grid);
    expect(reading.rows).toEqual([]);
    if (typeof refusal === 'string') expect(reading.refusal).toBe(refusal);
    else expect(reading.refusal).toMatch(refusal);
  });
});

// Every input filled, some with fractions that do not round-trip through a short decimal.
function fixtureRows(platform: PlatformProfile): SkuRow[] {
  return Array.from({ length: 4 }, (_, index) => {
    const values = platformDefaults(platform);
    platform.roiFields.forEach((field, position) => {
      values[field.key] = field.suffix === '%' ? ((position + index) % 7) + 0.1 * index : 0.3 * (position + 1);
    });
    Object.assign(values, { price: 99.9 + index / 3, cost: 0.1 + 0.2 + index * 10, adSpend: index === 0 ? 0 : 12.5 });
    return {
      id: `r${index}`,
      sku: `SKU-${index + 1}`,
      title: index === 2 ? '套装, "礼盒"\n款' : `规格 ${index}`,
      values,
    };
  });
}

const withoutIds = (rows: ReturnType<typeof computeSkuRows>) => rows.map(({ id: _id, ...row }) => row);

describe('SKU sheets out and back in', () => {
  it.each([
    ['csv', jd],
    ['xlsx', jd],
    ['csv', amazon],
    ['xlsx', amazon],
  ] as Array<[SheetFormat, PlatformProfile]>)(
    '%s of %s rows reads back to identical results',
    async (format, platform) => {
      const computed = computeSkuRows(platform, fixtureRows(platform));
      const bytes = await sheetBytes(skuSheetTable(platform, computed), format);
      const reading = readSkuSheet(platform, await readSheetGrid(bytes, format));
      expect(reading.problems).toEqual([]);
      expect(reading.match.ignored).toEqual([]);
      expect(reading.match.missing).toEqual([]);
      let next = 0;
      const back = computeSkuRows(
        platform,
        importedSkuRows(reading.rows, () => `n${next++}`),
      );
      expect(withoutIds(back)).toEqual(withoutIds(computed));
    },
  );

  it('writes CSV as UTF-8 with a byte order mark and blanks for absent cells', async () => {
    const bytes = await sheetBytes(
      {
        columns: [
          { key: 'name', label: '平台' },
          { key: 'fee', label: '费率 %' },
        ],
        rows: [{ name: '京东' }, { name: 'A,"B"', fee: 5 }],
      },
      'csv',
    );
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect(new TextDecoder().decode(bytes.slice(3))).toBe('平台,费率 %\r\n京东,\r\n"A,""B""",5\r\n');
  });

  it('reads a GB18030 CSV as spreadsheet programs in China save it', async () => {
    // "售价\r\n12\r\n" in GB18030.
    const bytes = Uint8Array.from([0xca, 0xdb, 0xbc, 0xdb, 0x0d, 0x0a, 0x31, 0x32, 0x0d, 0x0a]);
    expect(await readSheetGrid(bytes, 'csv')).toEqual([['售价'], ['12']]);
  });

  it.each([
    ['SKU.CSV', 'csv'],
    ['skus.xlsx', 'xlsx'],
    ['skus.xls', undefined],
    ['photo.png', undefined],
  ])('knows %s as %s', (name, format) => {
    expect(sheetFormatOf(name)).toBe(format);
  });
});
