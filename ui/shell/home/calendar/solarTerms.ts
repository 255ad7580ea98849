// Solar terms from the Sun's apparent ecliptic longitude (low-precision solar theory, about 0.01°, i.e. a
// quarter of an hour), dated in China Standard Time (UTC+8) as the Chinese calendar does.
import { civilDate, type CivilDate } from './dates';

const DEG = Math.PI / 180;

function normalizeDegrees(value: number): number {
  const result = value % 360;
  return result < 0 ? result + 360 : result;
}

/** Apparent geocentric longitude of the Sun in degrees at a Julian Ephemeris Day. */
export function solarLongitude(jde: number): number {
  const t = (jde - 2451545.0) / 36525;
  const l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t;
  const m = (357.52911 + 35999.05029 * t - 0.0001537 * t * t) * DEG;
  const c =
    (1.914602 - 0.004817 * t - 0.000014 * t * t) * Math.sin(m) +
    (0.019993 - 0.000101 * t) * Math.sin(2 * m) +
    0.000289 * Math.sin(3 * m);
  const omega = (125.04 - 1934.136 * t) * DEG;
  return normalizeDegrees(l0 + c - 0.00569 - 0.00478 * Math.sin(omega));
}

/** Terrestrial minus universal time in seconds (polynomial fits of the observed and extrapolated values). */
export function deltaTSeconds(year: number): number {
  if (year < 2050) {
    const t = year - 2000;
    return 62.92 + 0.32217 * t + 0.005589 * t * t;
  }
  const u = (year - 1820) / 100;
  return -20 + 32 * u * u - 0.5628 * (2150 - year);
}

function julianDayOfDayNumber(dayNo: number): number {
  return dayNo + 2440587.5;
}

/**
 * The civil date (UTC+8) on which the Sun reaches the given longitude in the Gregorian year. `approxMonth`
 * and `approxDay` seed the search near the term's usual date.
 */
export function solarTermDate(year: number, longitude: number, approxMonth: number, approxDay: number): CivilDate {
  let jde = julianDayOfDayNumber(Math.floor(Date.UTC(year, approxMonth - 1, approxDay) / 86_400_000));
  for (let i = 0; i < 50; i += 1) {
    let difference = longitude - solarLongitude(jde);
    if (difference > 180) difference -= 360;
    if (difference < -180) difference += 360;
    // The Sun moves a little under a degree a day.
    const step = difference * (365.2422 / 360);
    jde += step;
    if (Math.abs(step) < 1e-7) break;
  }
  const jdUniversal = jde - deltaTSeconds(year) / 86_400;
  const chinaDay = Math.floor(jdUniversal + 0.5 + 8 / 24 - 2440588);
  return civilDate(chinaDay);
}

/** 清明: the Sun at 15°. */
export function qingming(year: number): CivilDate {
  return solarTermDate(year, 15, 4, 5);
}
