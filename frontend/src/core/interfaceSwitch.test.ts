import { describe, expect, it } from 'vitest';
import { PREFERRED_VIEW_KEY, preferredView } from './interfaceSwitch';

describe('preferredView', () => {
  it.each([
    [null, 'classic'],
    ['console', 'console'],
    ['classic', 'classic'],
    ['something else', 'classic'],
  ])('stored %s gives %s', (stored, expected) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem(PREFERRED_VIEW_KEY, stored);
    expect(preferredView()).toBe(expected);
  });
});
