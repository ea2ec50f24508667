import { describe, expect, it } from 'vitest';
import {
  dateTime,
  elapsedText,
  etaText,
  formatMoney,
  initials,
  monthYear,
  projectLabel,
} from './format';

const start = new Date(2024, 2, 5, 14, 3, 0);
const after = (ms: number) => new Date(start.getTime() + ms);
const s = 1000;
const m = 60 * s;
const h = 60 * m;
const d = 24 * h;

describe('dateTime and monthYear', () => {
  it.each([
    [new Date(2024, 2, 5, 14, 3), 'Tue 05 Mar, 14:03'],
    [new Date(2023, 0, 1, 0, 0), 'Sun 01 Jan, 00:00'],
    [new Date(2024, 11, 31, 23, 59, 59), 'Tue 31 Dec, 23:59'],
    [null, '—'],
    [undefined, '—'],
    [new Date(Number.NaN), '—'],
  ])('dateTime(%s) is %s', (date, text) => {
    expect(dateTime(date)).toBe(text);
  });

  it.each([
    [new Date(2024, 2, 5), 'Mar 2024'],
    [new Date(1999, 11, 31, 23, 59), 'Dec 1999'],
    [null, '—'],
    [undefined, '—'],
  ])('monthYear(%s) is %s', (date, text) => {
    expect(monthYear(date)).toBe(text);
  });
});

describe('elapsedText', () => {
  it.each([
    ['90 seconds', 90 * s, ' 1m 30s'],
    ['one hour', h, ' 1h'],
    ['nothing', 0, ' 0s'],
    ['under a second', 999, ' 0s'],
    ['4 seconds', 4 * s, ' 4s'],
    ['1d 2h 3m', d + 2 * h + 3 * m, ' 1d 2h 3m'],
    ['days and seconds', 2 * d + 5 * s, ' 2d 5s'],
    ['23h 59m 59s', 24 * h - s, ' 23h 59m 59s'],
    ['clock went back', -5 * s, ' 0s'],
  ])('%s', (_name, span, text) => {
    expect(elapsedText(start, after(span))).toBe(text);
  });

  it('is a dash without a start', () => {
    expect(elapsedText(null, after(h))).toBe('—');
    expect(elapsedText(undefined)).toBe('—');
  });

  it('runs to now by default', () => {
    expect(elapsedText(new Date(Date.now() + 3 * d))).toBe(' 0s');
    expect(elapsedText(new Date(Date.now() - 3 * d - 30 * s))).toMatch(/^ 3d 3[0-9]s$/);
  });
});

describe('etaText', () => {
  const now = after(30 * m);
  it.each([
    ['half done after 30 minutes', start, 0.5, '~30m'],
    ['a quarter done', start, 0.25, '~1h 30m'],
    ['two hours left', start, 0.2, '~2h 0m'],
    ['over a day left', start, 30 / (30 + 24 * 60 + 5), '~1d 0h 5m'],
    ['45 minutes left', start, 0.4, '~45m'],
    ['under a minute left', start, 0.99, '~<1m'],
    ['done', start, 1, undefined],
    ['past done', start, 1.5, undefined],
    ['no progress', start, 0, undefined],
    ['negative progress', start, -0.2, undefined],
    ['fraction missing', start, undefined, undefined],
    ['fraction not a number', start, Number.NaN, undefined],
    ['no start', null, 0.5, undefined],
    ['start in the future', after(h), 0.5, undefined],
    ['started just now', now, 0.5, undefined],
  ])('%s', (_name, from, fraction, text) => {
    expect(etaText(from, fraction, now)).toBe(text);
  });
});

describe('projectLabel', () => {
  it.each([
    ['Bushfire study', '10042', 'Bushfire study (10042)'],
    [undefined, '42', '42'],
    [null, 42, '42'],
    ['', '42', '42'],
    [undefined, undefined, '—'],
    [null, null, '—'],
    ['Untitled number', undefined, 'Untitled number'],
  ])('projectLabel(%j, %j) is %s', (title, number, text) => {
    expect(projectLabel(title, number)).toBe(text);
  });
});

describe('initials', () => {
  it.each([
    ['Ada Lovelace', undefined, 'AL'],
    ['  ada   king \t lovelace  ', undefined, 'AL'],
    ['cher', undefined, 'C'],
    ['', '  bob@example.com', 'B'],
    ['   ', 'chen@example.com', 'C'],
    [null, null, '?'],
    [undefined, undefined, '?'],
    ['', '   ', '?'],
    ['émile zola', undefined, 'ÉZ'],
    ['𝒜da 𝒵ed', undefined, '𝒜𝒵'],
    ['😀 smile', undefined, '😀S'],
    ['alice', 'zed@example.com', 'A'],
  ])('initials(%j, %j) is %s', (name, email, text) => {
    expect(initials(name, email)).toBe(text);
  });
});

describe('formatMoney', () => {
  it.each([
    ['usd', 1234.5, 'USD\u00a01,234.50'],
    ['GBP', 0, 'GBP\u00a00.00'],
    ['eur', 1234567.891, 'EUR\u00a01,234,567.89'],
    ['gbp', 0.005, 'GBP\u00a00.01'],
    ['aud', -42.1, 'AUD\u00a0-42.10'],
  ])('formatMoney(%s, %d) is %s', (code, amount, text) => {
    expect(formatMoney(code, amount)).toBe(text);
  });
});
