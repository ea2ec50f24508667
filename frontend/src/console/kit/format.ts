// The console's texts for dates, durations, estimates, project labels,
// initials and money.

const none = '—';
const weekdays = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

function isDate(date: Date | null | undefined): date is Date {
  return date instanceof Date && !Number.isNaN(date.getTime());
}

// "Tue 05 Mar, 14:03" in local time.
export function dateTime(date: Date | null | undefined): string {
  if (!isDate(date)) return none;
  return (
    `${weekdays[date.getDay()]} ${twoDigits(date.getDate())} ${months[date.getMonth()]}, ` +
    `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`
  );
}

// "Mar 2024" in local time.
export function monthYear(date: Date | null | undefined): string {
  if (!isDate(date)) return none;
  return `${months[date.getMonth()]} ${date.getFullYear()}`;
}

const secondMs = 1000;
const minuteMs = 60 * secondMs;
const hourMs = 60 * minuteMs;
const dayMs = 24 * hourMs;

// The time from start to end, each non-zero part preceded by a space:
// " 1d 2h 3m", " 4s", " 0s".
export function elapsedText(start: Date | null | undefined, end: Date = new Date()): string {
  if (!isDate(start)) return none;
  const span = Math.max(0, end.getTime() - start.getTime());
  const days = Math.floor(span / dayMs);
  const hours = Math.floor((span % dayMs) / hourMs);
  const minutes = Math.floor((span % hourMs) / minuteMs);
  const seconds = Math.floor((span % minuteMs) / secondMs);
  let text = '';
  if (days > 0) text += ` ${days}d`;
  if (hours > 0) text += ` ${hours}h`;
  if (minutes > 0) text += ` ${minutes}m`;
  if (seconds > 0 || text === '') text += ` ${seconds}s`;
  return text;
}

// The estimated time left of a run that started at `start` and has done
// `fraction` of its work: "~1d 0h 5m", "~2h 0m", "~45m", "~<1m"; none when
// there is nothing to estimate from.
export function etaText(
  start: Date | null | undefined,
  fraction: number | null | undefined,
  now: Date = new Date(),
): string | undefined {
  if (!isDate(start) || fraction === null || fraction === undefined || !(fraction > 0)) {
    return undefined;
  }
  const estimate = ((now.getTime() - start.getTime()) * (1 - fraction)) / fraction;
  if (!Number.isFinite(estimate) || estimate <= 0) return undefined;
  const days = Math.floor(estimate / dayMs);
  const hours = Math.floor((estimate % dayMs) / hourMs);
  const minutes = Math.floor((estimate % hourMs) / minuteMs);
  if (days === 0 && hours === 0 && minutes === 0) return '~<1m';
  let text = '~';
  if (days > 0) text += `${days}d `;
  if (days > 0 || hours > 0) text += `${hours}h `;
  return `${text}${minutes}m`;
}

// "<title> (<number>)", or the number alone, or "—".
export function projectLabel(title?: string | null, number?: string | number | null): string {
  const hasNumber = number !== undefined && number !== null && String(number) !== '';
  if (title !== undefined && title !== null && title !== '') {
    return hasNumber ? `${title} (${String(number)})` : title;
  }
  return hasNumber ? String(number) : none;
}

function firstCodePoint(text: string): string {
  for (const character of text) return character;
  return '';
}

// Up to two upper-case letters for an avatar: from the first and the last
// word of the name, else from the e-mail address, else "?".
export function initials(name: string | null | undefined, email?: string | null): string {
  const words = (name ?? '').split(/\s+/).filter((word) => word !== '');
  let letters: string;
  if (words.length === 0) {
    letters = firstCodePoint((email ?? '').trim());
  } else if (words.length === 1) {
    letters = firstCodePoint(words[0]);
  } else {
    letters = firstCodePoint(words[0]) + firstCodePoint(words[words.length - 1]);
  }
  letters = letters.toUpperCase();
  return letters === '' ? '?' : letters;
}

// A memory total in GiB: summing fractional sizes leaves floating-point
// noise, so at most two decimals, as money is shown (1.8, 32, 0.25).
export function gibNumber(gib: number): string {
  return String(Math.round(gib * 100) / 100);
}

const moneyNumber = new Intl.NumberFormat('en-GB', {
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
  useGrouping: true,
});

// "GBP 1,234.50", with a no-break space after the currency code.
export function formatMoney(currency: string, amount: number): string {
  return `${currency.toUpperCase()}\u00a0${moneyNumber.format(amount)}`;
}
