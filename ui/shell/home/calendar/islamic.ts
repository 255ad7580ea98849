// Eid al-Fitr (1 Shawwal) by the Umm al-Qura calendar. The festival is fixed by moon sighting in each region,
// so the calendar marks it as an estimate.
//
// The dates come from a built-in table rather than the web view's Islamic calendar, so showing the home page's
// calendar loads none of the web view's date-formatting data.
import { civilDate, dayNumber, type CivilDate } from './dates';

const FIRST_EID = dayNumber(2000, 1, 8);
/**
 * The Islamic years from each Eid to the next, in order, four to a hex digit, most significant bit first:
 * 1 is a year of 355 days, 0 one of 354.
 */
const YEAR_LENGTHS = '1928a8a2c2a345161434346261';
const EID_COUNT = 105;

let eids: number[] | undefined;

function eidDays(): number[] {
  if (eids) return eids;
  const days = [FIRST_EID];
  for (let index = 0; index + 1 < EID_COUNT; index += 1) {
    const long = (parseInt(YEAR_LENGTHS[index >> 2], 16) >> (3 - (index & 3))) & 1;
    days.push(days[index] + (long ? 355 : 354));
  }
  eids = days;
  return days;
}

/** The dates of 1 Shawwal in the Gregorian year (one, sometimes two), for 2000–2100. */
export function eidAlFitrDates(year: number): CivilDate[] {
  const first = dayNumber(year, 1, 1);
  const last = dayNumber(year, 12, 31);
  return eidDays()
    .filter((day) => day >= first && day <= last)
    .map(civilDate);
}
