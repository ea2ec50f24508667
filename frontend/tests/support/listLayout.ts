import { vi } from 'vitest';

// jsdom lays nothing out, so a windowed list would draw no rows. This gives
// every scroller a window `viewHeight` pixels high and each list item (an
// `li` or an element with the role listitem) `rowHeight`, as a browser would
// measure them, and makes scrollTo scroll (with its scroll event). Call it
// in beforeEach; restore with `vi.restoreAllMocks()` and the returned
// function in afterEach.
export function layOutLists(viewHeight = 490, rowHeight = 49): () => void {
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(viewHeight);
  vi.spyOn(HTMLElement.prototype, 'scrollHeight', 'get').mockReturnValue(1_000_000);
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockImplementation(function (
    this: HTMLElement,
  ) {
    return this.matches('li, [role="listitem"]') ? rowHeight : 0;
  });
  const scrollTo = HTMLElement.prototype.scrollTo;
  HTMLElement.prototype.scrollTo = function (
    this: HTMLElement,
    options?: ScrollToOptions | number,
  ) {
    if (typeof options !== 'object') return;
    this.scrollTop = options.top ?? this.scrollTop;
    this.dispatchEvent(new Event('scroll'));
  };
  return () => {
    HTMLElement.prototype.scrollTo = scrollTo;
  };
}
