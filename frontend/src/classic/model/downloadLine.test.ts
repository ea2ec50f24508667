import { describe, expect, it } from 'vitest';
import { downloadLineText } from './downloadLine';

describe('downloadLineText', () => {
  it.each([
    [
      {
        Download: {
          transaction_id: 't',
          current_bytes: 52428800,
          total_bytes: 104857600,
          rate_bytes: 8000000,
        },
      },
      'Downloading: 50.00% (52/105 MB) (8.0 Mbps)',
    ],
    [
      { Download: { transaction_id: 't', current_bytes: 2500000, total_bytes: null } },
      'Downloading: 3 MB',
    ],
    [
      { Verification: { transaction_id: 't', current_bytes: 1, total_bytes: 3 } },
      'Verifying: 33.33% (0/0 MB)',
    ],
    [{ Extraction: { transaction_id: 't', current_bytes: 0, total_bytes: 0 } }, 'Extracting: 0 MB'],
    [{ SigCalc: { transaction_id: 't' } }, 'Calculating signature...'],
  ])('%j', (payload, text) => {
    expect(downloadLineText(payload)).toEqual({ transactionId: 't', text });
  });

  it.each([[null], ['text'], [{}], [{ Other: { transaction_id: 't' } }]])(
    'reads nothing from %j',
    (payload) => {
      expect(downloadLineText(payload)).toBeUndefined();
    },
  );
});
