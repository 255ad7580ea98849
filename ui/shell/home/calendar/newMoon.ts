// Instants of new moon (mean lunation plus the periodic and planetary terms of the standard lunar
// theory; a few seconds of error over this century), dated in China Standard Time (UTC+8).
import { deltaTSeconds } from './solarTerms';

const DEG = Math.PI / 180;
const SYNODIC_MONTH = 29.530588861;
const UNIX_EPOCH_JD = 2440587.5;

/** Julian Ephemeris Day of the new moon with lunation number k (k = 0 is 6 January 2000). */
export function newMoonJde(k: number): number {
  const t = k / 1236.85;
  const t2 = t * t;
  const t3 = t2 * t;
  const t4 = t3 * t;
  let jde = 2451550.09766 + SYNODIC_MONTH * k + 0.00015437 * t2 - 0.00000015 * t3 + 0.00000000073 * t4;
  const e = 1 - 0.002516 * t - 0.0000074 * t2;
  const m = (2.5534 + 29.1053567 * k - 0.0000014 * t2 - 0.00000011 * t3) * DEG;
  const mp = (201.5643 + 385.81693528 * k + 0.0107582 * t2 + 0.00001238 * t3 - 0.000000058 * t4) * DEG;
  const f = (160.7108 + 390.67050284 * k - 0.0016118 * t2 - 0.00000227 * t3 + 0.000000011 * t4) * DEG;
  const omega = (124.7746 - 1.56375588 * k + 0.0020672 * t2 + 0.00000215 * t3) * DEG;
  jde +=
    -0.4072 * Math.sin(mp) +
    0.17241 * e * Math.sin(m) +
    0.01608 * Math.sin(2 * mp) +
    0.01039 * Math.sin(2 * f) +
    0.00739 * e * Math.sin(mp - m) -
    0.00514 * e * Math.sin(mp + m) +
    0.00208 * e * e * Math.sin(2 * m) -
    0.00111 * Math.sin(mp - 2 * f) -
    0.00057 * Math.sin(mp + 2 * f) +
    0.00056 * e * Math.sin(2 * mp + m) -
    0.00042 * Math.sin(3 * mp) +
    0.00042 * e * Math.sin(m + 2 * f) +
    0.00038 * e * Math.sin(m - 2 * f) -
    0.00024 * e * Math.sin(2 * mp - m) -
    0.00017 * Math.sin(omega) -
    0.00007 * Math.sin(mp + 2 * m) +
    0.00004 * Math.sin(2 * mp - 2 * f) +
    0.00004 * Math.sin(3 * m) +
    0.00003 * Math.sin(mp + m - 2 * f) +
    0.00003 * Math.sin(2 * mp + 2 * f) -
    0.00003 * Math.sin(mp + m + 2 * f) +
    0.00003 * Math.sin(mp - m + 2 * f) -
    0.00002 * Math.sin(mp - m - 2 * f) -
    0.00002 * Math.sin(3 * mp + m) +
    0.00002 * Math.sin(4 * mp);
  const planetary: ReadonlyArray<[number, number, number]> = [
    [0.000325, 299.77, 0.107408],
    [0.000165, 251.88, 0.016321],
    [0.000164, 251.83, 26.651886],
    [0.000126, 349.42, 36.412478],
    [0.00011, 84.66, 18.206239],
    [0.000062, 141.74, 53.303771],
    [0.00006, 207.14, 2.453732],
    [0.000056, 154.84, 7.30686],
    [0.000047, 34.52, 27.261239],
    [0.000042, 207.19, 0.121824],
    [0.00004, 291.34, 1.844379],
    [0.000037, 161.72, 24.198154],
    [0.000035, 239.56, 25.513099],
    [0.000023, 331.55, 3.592518],
  ];
  for (const [index, [coefficient, base, rate]] of planetary.entries()) {
    const argument = index === 0 ? base + rate * k - 0.009173 * t2 : base + rate * k;
    jde += coefficient * Math.sin(argument * DEG);
  }
  return jde;
}

export interface ChinaNewMoon {
  /** Day number (days since 1970-01-01) of the civil date in China. */
  day: number;
  /** Minutes after midnight, China time. */
  minutes: number;
}

/** The new moon closest to the given day, with its date and time in China. */
export function newMoonNear(dayNo: number): ChinaNewMoon {
  const jd = dayNo + UNIX_EPOCH_JD;
  const k = Math.round((jd - 2451550.09766) / SYNODIC_MONTH);
  const jde = newMoonJde(k);
  const year = 1970 + dayNo / 365.2425;
  const chinaDays = jde - deltaTSeconds(year) / 86_400 - UNIX_EPOCH_JD + 8 / 24;
  const day = Math.floor(chinaDays);
  return { day, minutes: (chinaDays - day) * 1440 };
}
