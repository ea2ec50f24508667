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

// The en-GB locale's currency text, e.g. £18.40.
export function localCurrencyText(currency: string, amount: number): string {
  const code = currency.toUpperCase();
  try {
    return new Intl.NumberFormat('en-GB', { style: 'currency', currency: code }).format(amount);
  } catch {
    // A code the locale data does not know: the code and the amount.
    return formatMoney(code, amount);
  }
}

export function spendRateText([currency, cents]: MoneyCents): StatusTexts {
  const amount = cents / 100;
  return {
    full: `${formatMoney(currency, amount)}/hr`,
    short: `${localCurrencyText(currency, amount)}/hr`,
  };
}

export function outstandingText({
  currency,
  total,
}: {
  currency: string;
  total: number;
}): StatusTexts {
  const amount = total / 100;
  return {
    full: `${formatMoney(currency, amount)} outstanding`,
    short: localCurrencyText(currency, amount),
  };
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
