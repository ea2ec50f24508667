import { describe, expect, it } from 'vitest';
import { formatBytes } from './formatBytes';

const KiB = 1024;
const MiB = KiB * 1024;
const PiB = MiB * MiB * 1024;

describe('formatBytes', () => {
  it.each([
    [0, '0', 'B'],
    [1023, '1023', 'B'],
    [1024, '1.00', 'KiB'],
    [1536000, '1.46', 'MiB'],
    [10 * KiB - 1, '10.00', 'KiB'],
    [10 * KiB, '10.0', 'KiB'],
    [50 * MiB, '50.0', 'MiB'],
    [99.96 * MiB, '100.0', 'MiB'],
    [150 * MiB, '150', 'MiB'],
    [1023 * MiB, '1023', 'MiB'],
    [1024 * MiB, '1.00', 'GiB'],
    [2048 * PiB, '2048', 'PiB'],
  ])('%d bytes is %s %s', (bytes, value, unit) => {
    expect(formatBytes(bytes)).toEqual({ value, unit });
  });
});
