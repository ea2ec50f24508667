import { describe, expect, it } from 'vitest';
import { budgetLevelColours, budgetShare } from './budget';

describe('budgetShare', () => {
  it.each([
    ['hard limit when no soft limit', 750, null, 1000, { limit: 1000, share: 0.75, level: 'near' }],
    ['soft limit before hard', 500, 800, 1000, { limit: 800, share: 0.625, level: 'under' }],
    ['just under near', 7499, undefined, 10000, { limit: 10000, share: 0.7499, level: 'under' }],
    ['at the limit', 1000, 1000, null, { limit: 1000, share: 1, level: 'over' }],
    ['past the limit', 1500, 1000, 5000, { limit: 1000, share: 1.5, level: 'over' }],
    ['nothing spent', 0, 1000, null, { limit: 1000, share: 0, level: 'under' }],
    ['soft limit 0 hides the hard one', 750, 0, 1000, undefined],
    ['negative soft limit', 750, -5, 1000, undefined],
    ['no limits', 750, null, null, undefined],
    ['hard limit 0', 750, undefined, 0, undefined],
  ])('%s', (_name, spent, soft, hard, answer) => {
    expect(budgetShare(spent, soft, hard)).toEqual(answer);
  });

  it('colours each level', () => {
    expect(budgetLevelColours).toEqual({
      under: 'var(--green)',
      near: 'var(--amber)',
      over: 'var(--red)',
    });
  });
});
