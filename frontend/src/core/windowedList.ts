// What a list that draws only its entries in view (with @tanstack/react-virtual)
// needs to behave under the keyboard as a list with every entry in the page.
import { defaultRangeExtractor, type Range } from '@tanstack/react-virtual';
import {
  useCallback,
  useLayoutEffect,
  useMemo,
  useState,
  type FocusEvent,
  type RefObject,
} from 'react';

// The height of a list's entries, all as high as the first one drawn (its
// `data-index` element), so that the entries not drawn count at that height:
// the list is then as high as it will be once every entry has been drawn, and
// a scroll to its end computed now (the browser's own End) still ends there
// when the entries it reaches are drawn and measured.
export function useEntryHeight(list: RefObject<HTMLElement | null>, estimatedHeight: number) {
  const [entryHeight, setEntryHeight] = useState(estimatedHeight);
  // After every drawing, since the first entry may only now be drawn; it sets
  // the height once, when it differs.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  useLayoutEffect(() => {
    const drawn = list.current?.querySelector('[data-index]');
    const height = drawn?.getBoundingClientRect().height;
    if (height !== undefined && height > 0 && height !== entryHeight) setEntryHeight(height);
  });
  const estimateSize = useCallback(() => entryHeight, [entryHeight]);
  return { entryHeight, estimateSize };
}

// Keeps the entry that has the focus drawn while it is scrolled out of view,
// so that the focus (and the keys pressed on it) stay on it. A list whose
// entries are placed each at its own offset draws it as any other; a list
// whose entries stay in the flow places it apart (see `apartFromFlow`).
export function useFocusedEntryDrawn<T>(items: readonly T[], keyOf: (item: T) => string) {
  const [focusedKey, setFocusedKey] = useState<string | undefined>(undefined);
  const focusedIndex = useMemo(
    () => (focusedKey === undefined ? -1 : items.findIndex((item) => keyOf(item) === focusedKey)),
    [items, keyOf, focusedKey],
  );
  const rangeExtractor = useCallback(
    (range: Range) => {
      const drawn = defaultRangeExtractor(range);
      if (focusedIndex < 0 || drawn.includes(focusedIndex)) return drawn;
      return [...drawn, focusedIndex].sort((a, b) => a - b);
    },
    [focusedIndex],
  );
  // The list's own focus handlers: they follow the entry that has the focus.
  const focusHandlers = {
    onFocus: (event: FocusEvent<HTMLElement>) => {
      const entry = (event.target as HTMLElement).closest<HTMLElement>('[data-index]');
      const item = entry === null ? undefined : items[Number(entry.dataset.index)];
      setFocusedKey(item === undefined ? undefined : keyOf(item));
    },
    onBlur: (event: FocusEvent<HTMLElement>) => {
      if (!event.currentTarget.contains(event.relatedTarget)) setFocusedKey(undefined);
    },
  };
  return { rangeExtractor, focusHandlers, focusedIndex };
}

// Of the entries drawn (in the list's order) of a list whose entries stay in
// the normal flow: the ones that follow one another there, and the focused
// entry when it is kept drawn beyond them, which has to be taken out of the
// flow at its own offset so that it moves none of the others.
export function apartFromFlow<T extends { index: number }>(
  drawn: readonly T[],
  focusedIndex: number,
): { inFlow: readonly T[]; apart: T | undefined } {
  const at = drawn.findIndex((item) => item.index === focusedIndex);
  const neighbour = at === 0 ? drawn.at(1) : at === drawn.length - 1 ? drawn.at(-2) : undefined;
  if (neighbour === undefined || Math.abs(neighbour.index - focusedIndex) === 1)
    return { inFlow: drawn, apart: undefined };
  return { inFlow: drawn.filter((_, i) => i !== at), apart: drawn[at] };
}
