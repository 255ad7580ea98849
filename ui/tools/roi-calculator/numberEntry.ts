// Reading what a seller types or pastes into a number field. Spreadsheets and back-office pages hand
// over "1,299.00", full-width "１２９９" or "12.5%"; those are read as the number they plainly mean.
// Anything else is refused with a message beside the field rather than silently taken as some number.
// Numbers beyond the calculator's limits (see MAX_AMOUNT) are refused the same way, so that no sum overflows.
import { normalizeNumberEntry } from './form';
import { AMOUNT_RANGE_MESSAGE, MAX_AMOUNT, PERCENT_RANGE_MESSAGE } from './roi';

export const UNREADABLE_NUMBER_MESSAGE = '无法识别的数字，请只输入数字（可带千分位逗号或本栏单位）';

export interface ReadNumberEntry {
  /** What the field shows after the edit. */
  text: string;
  /** What is stored; 0 when the text was refused. */
  value: number;
  /** Set when the text is not a number this field can take. */
  refusal?: string;
}

const FULL_WIDTH = /[\uFF10-\uFF19\uFF0E\uFF0C\uFF0D\uFF05\uFF0B]/gu;

function toHalfWidth(text: string): string {
  return text.replace(FULL_WIDTH, (char) => String.fromCharCode(char.charCodeAt(0) - 0xfee0));
}

// Groups of three after the first one to three digits, and nothing else, count as thousands separators.
const GROUPED = /^([+-]?)(\d{1,3}(?:,\d{3})+)(\.\d*)?$/u;
const PLAIN_NUMBER = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/u;

/**
 * Reads one edit of a number field whose unit is `suffix` ("%" or the currency sign/word). A trailing unit
 * equal to the field's own, or a leading currency sign equal to it, is dropped; so are well-formed
 * thousands separators and full-width forms. The rest follows the normal entry rule (blank is 0, leading
 * zeros go).
 */
export function readNumberEntry(raw: string, suffix = ''): ReadNumberEntry {
  let text = toHalfWidth(raw).trim();
  const unit = suffix.trim();
  if (unit !== '') {
    if (text.endsWith(unit)) text = text.slice(0, -unit.length).trim();
    else if (text.startsWith(unit) && unit !== '%') text = text.slice(unit.length).trim();
  }
  const grouped = GROUPED.exec(text);
  if (grouped) text = `${grouped[1]}${grouped[2].replace(/,/gu, '')}${grouped[3] ?? ''}`;
  if (text.startsWith('+')) text = text.slice(1);
  // Half-typed numbers ("-", "3.") are on their way somewhere; they count as what they hold so far.
  if (text === '-' || text === '') {
    return { text: text === '' && raw.trim() === '' ? '0' : raw, value: 0 };
  }
  if (!PLAIN_NUMBER.test(text)) return { text: raw, value: 0, refusal: UNREADABLE_NUMBER_MESSAGE };
  const number = Number(text);
  // Magnitudes beyond the limit, "1e999" and a run of hundreds of nines included, never reach the sums.
  // A percentage up to the same bound is taken and marked by the range check of the form.
  if (!(Math.abs(number) <= MAX_AMOUNT)) {
    return { text: raw, value: 0, refusal: unit === '%' ? PERCENT_RANGE_MESSAGE : AMOUNT_RANGE_MESSAGE };
  }
  const entry = normalizeNumberEntry(text);
  // A cleaned paste shows its plain form; a plain edit shows the normalised text.
  return { text: entry.text, value: entry.value };
}
