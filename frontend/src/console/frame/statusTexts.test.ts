import { describe, expect, it } from 'vitest';
import {
  coresText,
  lastSyncText,
  memoryText,
  outstandingText,
  relativeSyncAge,
  spendRateText,
} from './statusTexts';

const minute = 60000;

describe('status bar texts', () => {
  it.each([
    [0, '0 cores', '0'],
    [1, '1 core', '1'],
    [2, '2 cores', '2'],
    [96, '96 cores', '96'],
  ])('%i cores', (n, full, short) => {
    expect(coresText(n)).toEqual({ full, short });
  });

  it('memory', () => {
    expect(memoryText(12.5)).toEqual({ full: '12.5 GiB RAM', short: '12.5 GiB' });
    // Three runs of 0.6 GiB add up to 1.7999999999999998.
    expect(memoryText(0.6 + 0.6 + 0.6)).toEqual({ full: '1.8 GiB RAM', short: '1.8 GiB' });
    expect(memoryText(0.125 + 0.125)).toEqual({ full: '0.25 GiB RAM', short: '0.25 GiB' });
  });

  it('spend rate from cents', () => {
    expect(spendRateText(['Gbp', 1840])).toEqual({ full: 'GBP\u00a018.40/hr', short: '£18.40/hr' });
    expect(spendRateText(['usd', 123456789])).toEqual({
      full: 'USD\u00a01,234,567.89/hr',
      short: 'US$1,234,567.89/hr',
    });
  });

  it('outstanding from cents', () => {
    expect(outstandingText({ currency: 'GBP', total: 4200 })).toEqual({
      full: 'GBP\u00a042.00 outstanding',
      short: '£42.00',
    });
  });

  it.each([
    [0, 'just now'],
    [59_999, 'just now'],
    [minute, '1 min ago'],
    [59 * minute + 59_999, '59 min ago'],
    [60 * minute, '1 hr ago'],
    [179 * minute, '2 hr ago'],
    [49 * 60 * minute, '49 hr ago'],
    [-5 * minute, 'just now'],
  ])('relativeSyncAge after %i ms: %s', (age, text) => {
    const now = Date.UTC(2026, 0, 1, 12);
    expect(relativeSyncAge(now - age, now)).toBe(text);
  });

  it('last sync before any and after one', () => {
    expect(lastSyncText(undefined, 0)).toEqual({ full: 'Last sync: —', short: '—' });
    expect(lastSyncText(0, 5 * minute)).toEqual({
      full: 'Last sync: 5 min ago',
      short: '5 min ago',
    });
  });
});
