import { describe, expect, it } from 'vitest';
import { apartFromFlow } from './windowedList';

const items = (...indexes: number[]) => indexes.map((index) => ({ index }));

describe('apartFromFlow', () => {
  it.each([
    ['nothing focused', items(4, 5, 6), -1, undefined],
    ['the focused entry among the others', items(4, 5, 6), 5, undefined],
    ['the focused entry next before the others', items(3, 4, 5, 6), 3, undefined],
    ['the focused entry next after the others', items(4, 5, 6, 7), 7, undefined],
    ['the focused entry far before the others', items(0, 40, 41, 42), 0, 0],
    ['the focused entry far after the others', items(40, 41, 42, 2999), 2999, 2999],
    ['the focused entry drawn alone', items(9), 9, undefined],
    ['nothing drawn', items(), 3, undefined],
  ])('%s', (_, drawn, focused, apart) => {
    const split = apartFromFlow(drawn, focused);
    expect(split.apart?.index).toBe(apart);
    // every other entry drawn stays in the flow, in the list's order
    expect(split.inFlow.map((item) => item.index)).toEqual(
      drawn.map((item) => item.index).filter((index) => index !== apart),
    );
  });
});
