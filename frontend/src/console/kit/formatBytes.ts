// A byte count in the largest binary unit that keeps the value at or above 1.
export const byteUnits = ['B', 'KiB', 'MiB', 'GiB', 'TiB', 'PiB'] as const;

export type ByteUnit = (typeof byteUnits)[number];

export interface ByteSize {
  value: string;
  unit: ByteUnit;
}

export function formatBytes(bytes: number): ByteSize {
  let value = bytes;
  let index = 0;
  while (value >= 1024 && index < byteUnits.length - 1) {
    value /= 1024;
    index += 1;
  }
  if (index === 0) return { value: String(value), unit: 'B' };
  const decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
  return { value: value.toFixed(decimals), unit: byteUnits[index] };
}
