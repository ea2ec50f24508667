// The texts of the status bar's entries.
import { formatMoney, gibNumber } from '../kit/format';

export type MoneyCents = [currency: string, cents: number];

export interface StatusTexts {
  full: string;
  short: string;
}

export function coresText(cores: number): StatusTexts {
  return { full: cores === 1 ? '1 core' : `${cores} cores`, short: String(cores) };
}

export function memoryText(gib: number): StatusTexts {
  const text = gibNumber(gib);
  return { full: `${text} GiB RAM`, short: `${text} GiB` };
}

// Money reads as on the billing pages, in the narrow bar as in the wide one.
export function spendRateText([currency, cents]: MoneyCents): StatusTexts {
  const text = `${formatMoney(currency, cents / 100)}/hr`;
  return { full: text, short: text };
}

export function outstandingText({
  currency,
  total,
}: {
  currency: string;
  total: number;
}): StatusTexts {
  const money = formatMoney(currency, total / 100);
  return { full: `${money} outstanding`, short: money };
}

export function relativeSyncAge(lastSync: number, now: number): string {
  const minutes = Math.floor((now - lastSync) / 60000);
  if (minutes < 1) return 'just now';
  if (minutes < 60) return `${minutes} min ago`;
  return `${Math.floor(minutes / 60)} hr ago`;
}

export function lastSyncText(lastSync: number | undefined, now: number): StatusTexts {
  if (lastSync === undefined) return { full: 'Last sync: —', short: '—' };
  const age = relativeSyncAge(lastSync, now);
  return { full: `Last sync: ${age}`, short: age };
}
