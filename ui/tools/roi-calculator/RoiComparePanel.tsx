// All marketplaces side by side: one product's inputs in a currency of the user's choosing, the exchange
// rates the user entered, each marketplace's own fees, and the ranked rows with a way into each marketplace.
import { Fragment, useMemo, useState, type ReactNode } from 'react';
import type { PlatformProfile, RoiValues } from '../../core/platformProfiles';
import {
  CURRENCIES,
  CURRENCY_ORDER,
  localDay,
  readRateBook,
  readRateEntry,
  withRate,
  writeRateBook,
  type CurrencyCode,
  type ExchangeRateBook,
} from './exchangeRates';
import { money, percent } from './format';
import {
  compareMarketplaces,
  inputsFromSingle,
  isPercentKey,
  marketplaceShapes,
  missingRateNotice,
  readCompareInputs,
  REQUIRED_SHARED_KEYS,
  SHARED_KEYS,
  SHARED_LABELS,
  valuesForMarketplace,
  writeCompareInputs,
  type CompareInputs,
  type CompareRow,
  type GivenValues,
} from './marketplaceCompare';
import {
  AMOUNT_RANGE_MESSAGE,
  INVALID_NUMBER_MESSAGE,
  MAX_AMOUNT,
  NEGATIVE_AMOUNT_MESSAGE,
  NEGATIVE_PRICE_MESSAGE,
  PERCENT_RANGE_MESSAGE,
} from './roi';
import type { RoiSession } from './roiSession';
import { FeeFreshnessNote, useToday } from './RoiSolvePanel';
import './roiSolve.css';

export const OPEN_ON_MARKETPLACE_LABEL = '在此平台计算';
export const COMPARE_TAB_LABEL = '全平台对比';
const SAVE_FAILED = '未能保存到本地存储，关闭后本次填写会丢失。';
const MARKETPLACE_CURRENCIES: readonly CurrencyCode[] = CURRENCY_ORDER.filter((code) =>
  marketplaceShapes().some((shape) => shape.currency.code === code),
);

export type RoiView = 'work' | 'compare';

/** Which part of the workbench is shown, and opening one marketplace with a comparison row's inputs. */
export function useRoiCompare(session: RoiSession) {
  const { platform, work, setWork, context, log, toolLog, show } = session;
  const [view, setView] = useState<RoiView>('work');
  const [carry, setCarry] = useState<{ from: string; to: string; values: RoiValues } | null>(null);
  // The inputs are laid over the marketplace's form once the workbench has moved to it.
  if (carry && platform.id === carry.to && work.platformId === carry.to) {
    setCarry(null);
    setWork((previous) => ({ ...previous, values: { ...carry.values }, mode: 'single' }));
  } else if (carry && platform.id !== carry.to && platform.id !== carry.from) {
    setCarry(null);
  }
  const openOn = (row: CompareRow) => {
    const values = valuesForMarketplace(row);
    setView('work');
    if (row.platformId === platform.id) {
      setWork((previous) => ({ ...previous, values, mode: 'single' }));
    } else {
      setCarry({ from: platform.id, to: row.platformId, values });
      context.setPlatformId(row.platformId);
    }
    show(`已带入 ${row.name} 单 SKU 测算`);
    log([toolLog('roi.compare.opened', 'ROI 全平台对比参数已带入单平台测算', { targetPlatformId: row.platformId })]);
  };
  return { view, setView, openOn };
}

function entryIssue(key: string, value: number): string {
  if (isPercentKey(key)) return value >= 0 && value <= 100 ? '' : PERCENT_RANGE_MESSAGE;
  if (Math.abs(value) > MAX_AMOUNT) return AMOUNT_RANGE_MESSAGE;
  if (key === 'price') return value < 0 ? NEGATIVE_PRICE_MESSAGE : '';
  return value < 0 ? NEGATIVE_AMOUNT_MESSAGE : '';
}

interface BlankFieldProps {
  fieldKey: string;
  label: string;
  suffix: string;
  value: number | undefined;
  required?: boolean;
  data: Record<string, string>;
  onChange: (key: string, value: number | undefined) => void;
}

/** A number input that may stay blank (not given); a refused entry keeps its text and says why. */
function BlankField({ fieldKey, label, suffix, value, required, data, onChange }: BlankFieldProps) {
  const [typed, setTyped] = useState<{ text: string; value: number | undefined; error: string } | null>(null);
  const current = typed !== null && Object.is(typed.value, value) ? typed : null;
  const text = current ? current.text : value === undefined ? '' : String(value);
  const error = current?.error ?? '';
  return (
    <label className={`roi-field${error ? ' roi-field-error' : ''}`}>
      <span className="roi-field-label">{required ? `${label}（必填）` : label}</span>
      <span className="roi-field-input">
        <input
          type="text"
          inputMode="decimal"
          autoComplete="off"
          value={text}
          placeholder={required ? '未填写' : '留空按 0'}
          aria-invalid={error ? true : undefined}
          {...data}
          onChange={(event) => {
            const raw = event.target.value;
            const trimmed = raw.trim();
            const number = Number(trimmed);
            let entry: { text: string; value: number | undefined; error: string };
            if (trimmed === '') entry = { text: raw, value: undefined, error: '' };
            // An overflowing number ("1e999") is out of range rather than unreadable.
            else if (Number.isNaN(number)) entry = { text: raw, value: undefined, error: INVALID_NUMBER_MESSAGE };
            else {
              const issue = entryIssue(fieldKey, number);
              entry = { text: raw, value: issue ? undefined : number, error: issue };
            }
            setTyped(entry);
            onChange(fieldKey, entry.value);
          }}
        />
        <span className="roi-field-suffix">{suffix}</span>
      </span>
      {error ? (
        <small className="roi-field-message" role="alert">
          {error}
        </small>
      ) : null}
    </label>
  );
}

function RateField({ book, code, onRate }: { book: ExchangeRateBook; code: CurrencyCode; onRate: RateSetter }) {
  const entered = book.rates[book.base]?.[code];
  const [typed, setTyped] = useState<{ text: string; value: number | undefined; error: string } | null>(null);
  const current = typed !== null && Object.is(typed.value, entered?.value) ? typed : null;
  const text = current ? current.text : entered ? String(entered.value) : '';
  const error = current?.error ?? '';
  const base = CURRENCIES[book.base];
  return (
    <label className={`roi-field roi-compare-rate${error ? ' roi-field-error' : ''}`}>
      <span className="roi-field-label">{`1 ${code}（${CURRENCIES[code].name}）=`}</span>
      <span className="roi-field-input">
        <input
          type="text"
          inputMode="decimal"
          autoComplete="off"
          value={text}
          placeholder="未填写"
          aria-invalid={error ? true : undefined}
          data-roi-rate={code}
          onChange={(event) => {
            const entry = { text: event.target.value, ...readRateEntry(event.target.value) };
            setTyped(entry);
            if (!entry.error) onRate(code, entry.value);
          }}
        />
        <span className="roi-field-suffix">{base.code}</span>
      </span>
      {error ? (
        <small className="roi-field-message" role="alert">
          {error}
        </small>
      ) : (
        <small data-roi-rate-date={code}>{entered ? `录入于 ${entered.enteredOn}` : missingRateNotice(code)}</small>
      )}
    </label>
  );
}

type RateSetter = (code: CurrencyCode, value: number | undefined) => void;

interface ComparePanelProps {
  platform: PlatformProfile;
  values: RoiValues;
  /** The mode switch of the workbench, with this view marked. */
  modeSwitch: ReactNode;
  onOpen: (row: CompareRow) => void;
  /** Writes the table as it stands into a CSV or XLSX file. */
  onExport: (rows: readonly CompareRow[], baseCurrency: string, format: 'csv' | 'xlsx') => void;
  exportBusy: boolean;
  /** Where the last sheet was written (shown with a way to its folder), or ''. */
  exportedPath: string;
  onReveal: () => void;
}

export function RoiComparePanel(props: ComparePanelProps) {
  const { platform, values, modeSwitch, onOpen, onExport, exportBusy, exportedPath, onReveal } = props;
  const now = useToday();
  const [book, setBook] = useState<ExchangeRateBook>(() => readRateBook());
  const [inputs, setInputs] = useState<CompareInputs>(() => readCompareInputs());
  const [saveError, setSaveError] = useState('');
  const [message, setMessage] = useState('');
  const [openFees, setOpenFees] = useState<string | null>(null);

  const keepBook = (next: ExchangeRateBook) => {
    setBook(next);
    setSaveError(writeRateBook(next) ? '' : SAVE_FAILED);
  };
  const keepInputs = (next: CompareInputs) => {
    setInputs(next);
    setSaveError(writeCompareInputs(next) ? '' : SAVE_FAILED);
  };
  const setRate: RateSetter = (code, value) => keepBook(withRate(book, code, value, localDay(new Date())));
  const setShared = (key: string, value: number | undefined) => {
    const shared: GivenValues = { ...inputs.shared };
    if (value === undefined) delete shared[key];
    else shared[key] = value;
    keepInputs({ ...inputs, shared });
  };
  const setFee = (platformId: string) => (key: string, value: number | undefined) => {
    const own: GivenValues = { ...(inputs.fees[platformId] ?? {}) };
    if (value === undefined) delete own[key];
    else own[key] = value;
    keepInputs({ ...inputs, fees: { ...inputs.fees, [platformId]: own } });
  };
  const takeFromSingle = () => {
    const taken = inputsFromSingle(inputs, platform, values, book);
    keepInputs(taken.inputs);
    setMessage(
      taken.missingRate
        ? `已带入 ${platform.name} 的费率和百分比参数；金额需先填写 ${taken.missingRate} 汇率才能换算。`
        : `已带入 ${platform.name} 的单 SKU 参数。`,
    );
  };

  const rows = useMemo(
    () => compareMarketplaces({ shared: inputs.shared, fees: inputs.fees, book, now }),
    [inputs, book, now],
  );
  const base = CURRENCIES[book.base];
  const shapes = marketplaceShapes();

  return (
    <section className="roi-panel" data-roi-panel="compare">
      <header className="roi-panel-head">
        <div>
          <span className="roi-eyebrow">ALL MARKETPLACES</span>
          <h3>{COMPARE_TAB_LABEL}</h3>
          <p className="roi-hint">
            同一商品在 15
            个平台的单件利润对比：金额按所选币种填写，按你填写的汇率换算到各平台币种后计算；各平台费率在该行的“填写费率”中填写。
          </p>
        </div>
        {modeSwitch}
      </header>
      {saveError ? <p className="roi-error">{saveError}</p> : null}

      <section className="roi-group" data-roi-compare-rates="">
        <h4>对比币种与汇率</h4>
        <div className="roi-compare-settings">
          <label className="roi-field">
            <span className="roi-field-label">对比币种</span>
            <select
              value={book.base}
              data-roi-compare-currency=""
              onChange={(event) => keepBook({ ...book, base: event.target.value as CurrencyCode })}
            >
              {CURRENCY_ORDER.map((code) => (
                <option key={code} value={code}>{`${CURRENCIES[code].name} ${code}`}</option>
              ))}
            </select>
          </label>
          {MARKETPLACE_CURRENCIES.filter((code) => code !== book.base).map((code) => (
            <RateField key={`${book.base}-${code}`} book={book} code={code} onRate={setRate} />
          ))}
        </div>
        <p className="roi-note">汇率只由你填写并保存在本机，不会自动获取；每个对比币种各自保存一组汇率。</p>
      </section>

      <section className="roi-group" data-roi-compare-inputs="">
        <h4>{`商品参数（${base.name} ${base.code}）`}</h4>
        <div className="roi-field-grid">
          {SHARED_KEYS.map((key) => (
            <BlankField
              key={key}
              fieldKey={key}
              label={SHARED_LABELS[key]}
              suffix={isPercentKey(key) ? '%' : base.sign}
              value={inputs.shared[key]}
              required={REQUIRED_SHARED_KEYS.includes(key)}
              data={{ 'data-roi-compare-field': key }}
              onChange={setShared}
            />
          ))}
        </div>
        <div className="roi-compare-actions">
          <button type="button" className="ghost" data-roi-compare-take="" onClick={takeFromSingle}>
            带入单 SKU 参数
          </button>
          {message ? <span className="roi-muted">{message}</span> : null}
          <span className="roi-compare-export">
            {(['csv', 'xlsx'] as const).map((format) => (
              <button
                key={format}
                type="button"
                className="ghost"
                data-roi-compare-export={format}
                disabled={exportBusy}
                onClick={() => onExport(rows, base.code, format)}
              >
                {`导出 ${format.toUpperCase()}`}
              </button>
            ))}
          </span>
          {exportedPath ? (
            <span className="roi-sheet-saved" data-roi-compare-saved={exportedPath}>
              {`已导出到 ${exportedPath} `}
              <button type="button" className="ghost roi-file" onClick={onReveal}>
                打开所在位置
              </button>
            </span>
          ) : null}
        </div>
      </section>

      <div className="roi-compare-table-wrap">
        <table className="roi-compare-table" data-roi-compare-table="">
          <thead>
            <tr>
              <th>排名</th>
              <th>平台</th>
              <th>{`净利润 / 单（${base.code}）`}</th>
              <th>利润率</th>
              <th>ROI</th>
              <th>后台保本 ROI</th>
              <th>费率核验</th>
              <th>操作</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => {
              const shape = shapes.find((item) => item.profile.id === row.platformId);
              const required = new Set(shape?.requiredFees.map((field) => field.key));
              return (
                <Fragment key={row.platformId}>
                  <tr data-roi-compare-row={row.platformId} data-roi-compare-state={row.state}>
                    <td data-roi-compare-rank="">{row.rank > 0 ? row.rank : '—'}</td>
                    <td>{`${row.name}（${row.currency.code}）`}</td>
                    {row.state === 'ready' ? (
                      <>
                        <td className={(row.netProfit ?? 0) >= 0 ? 'good' : 'bad'} data-roi-compare-net="">
                          {`${money(row.netProfit ?? 0)} ${base.sign}`}
                        </td>
                        <td data-roi-compare-margin="">{percent(row.profitMargin ?? 0)}</td>
                        <td>{row.roiText}</td>
                        <td>{row.breakEvenRoasText}</td>
                      </>
                    ) : (
                      <td colSpan={4} className="roi-compare-notice" data-roi-compare-notice="">
                        {row.notice}
                      </td>
                    )}
                    <td>
                      <FeeFreshnessNote verifiedAt={row.template.lastVerifiedAt} now={now} compact />
                    </td>
                    <td>
                      <div className="roi-compare-actions">
                        <button
                          type="button"
                          className="ghost"
                          aria-expanded={openFees === row.platformId}
                          data-roi-compare-fees-toggle={row.platformId}
                          onClick={() => setOpenFees(openFees === row.platformId ? null : row.platformId)}
                        >
                          填写费率
                        </button>
                        <button
                          type="button"
                          data-roi-compare-open={row.platformId}
                          disabled={row.missingRate}
                          title={
                            row.missingRate ? missingRateNotice(row.currency.code) : `在 ${row.name} 单 SKU 中计算`
                          }
                          onClick={() => onOpen(row)}
                        >
                          {OPEN_ON_MARKETPLACE_LABEL}
                        </button>
                      </div>
                    </td>
                  </tr>
                  {openFees === row.platformId && shape ? (
                    <tr>
                      <td colSpan={8} className="roi-compare-fees">
                        <div className="roi-field-grid">
                          {shape.feeFields.map((field) => (
                            <BlankField
                              key={field.key}
                              fieldKey={field.key}
                              label={field.label}
                              suffix={field.suffix}
                              value={inputs.fees[row.platformId]?.[field.key]}
                              required={required.has(field.key)}
                              data={{ 'data-roi-compare-fee': `${row.platformId}:${field.key}` }}
                              onChange={setFee(row.platformId)}
                            />
                          ))}
                        </div>
                      </td>
                    </tr>
                  ) : null}
                </Fragment>
              );
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}
