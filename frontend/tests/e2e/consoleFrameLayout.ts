// Layout measure of the console's frame, run inside the page: by Playwright
// in headless Chromium and, as script text, in the program's web view.

// The frame as the user sees it: whether the page as a whole scrolls (and
// by how much it was scrolled), whether the status bar stands at the
// window's foot, and each sidebar entry that cannot be brought into sight
// and clicked.
export function consoleFrameLayout() {
  const root = document.scrollingElement ?? document.documentElement;
  const bar = document.querySelector('.status-bar')!.getBoundingClientRect();
  const sidebar = document.querySelector('aside.sidebar')!;
  const unreachable = [...sidebar.querySelectorAll('a, button')].flatMap((entry) => {
    entry.scrollIntoView({ block: 'nearest' });
    const box = entry.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return hit !== null && entry.contains(hit)
      ? []
      : [entry.getAttribute('aria-label') ?? entry.textContent ?? ''];
  });
  return {
    pageScrolls: root.scrollHeight > root.clientHeight,
    scrolledBy: root.scrollTop,
    statusBarAtFoot: Math.abs(bar.bottom - innerHeight) < 1,
    unreachable,
  };
}

// What consoleFrameLayout answers for a frame that fits its window.
export const consoleFrameFits = {
  pageScrolls: false,
  scrolledBy: 0,
  statusBarAtFoot: true,
  unreachable: [] as string[],
};
