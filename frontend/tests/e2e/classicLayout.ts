// Layout measures of the classic page, run inside the page: by Playwright in
// headless Chromium and, as script text, in the program's web view.

// The program's window opens at this size.
export const defaultWindow = { width: 1600, height: 1000 };

// An input line far wider than the detail area.
export const longInputLine = `&MESH IJK=10,10,10, XB=0,1,0,1,0,1 / ${'a long comment '.repeat(40)}end of the long line`;

// Whether the input tab reaches under the model pane, and whether the end of
// its long line lies within the tab's view as drawn (a web view's overlay
// scroll bars are out of sight until the pointer finds them, so a line that
// runs off the side is a line the user does not see).
export function inputTabLayout() {
  const panel = document.getElementById('simple-tabpanel-0')!;
  const pane = document.getElementById('model-list-pane')!.getBoundingClientRect();
  const main = document.getElementById('main')!.getBoundingClientRect();
  const shown = panel.getBoundingClientRect();
  const walker = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
  const end = 'end of the long line';
  let lineEnd: DOMRect | undefined;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const at = node.textContent!.indexOf(end);
    if (at < 0) continue;
    const range = document.createRange();
    range.setStart(node, at);
    range.setEnd(node, at + end.length);
    lineEnd = range.getBoundingClientRect();
  }
  return {
    underModelPane: shown.right > pane.left + 0.5 || shown.right > main.right + 0.5,
    lineEndShown:
      lineEnd !== undefined && lineEnd.left >= shown.left && lineEnd.right <= shown.right,
  };
}

// The charts whose plot (their y axis line) takes no more than half of the
// chart's own height, with that share; a page without charts is one such.
export function crampedPlots(): [string, number][] {
  const spaces = [...document.querySelectorAll<HTMLElement>('.chartSpace')];
  if (spaces.length === 0) return [['no charts', 0]];
  return spaces
    .map((space): [string, number] => {
      const axis = space.querySelector('.MuiChartsAxis-directionY .MuiChartsAxis-line');
      const plot = axis?.getBoundingClientRect().height ?? 0;
      const style = getComputedStyle(space);
      const inner =
        space.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      return [space.id, plot / inner];
    })
    .filter(([, share]) => share <= 0.5);
}

// The charts whose time (x) axis reads badly: tick labels that overlap one
// another, or that stand at uneven steps (the gaps between neighbouring
// labels' centres differ by more than a pixel), with the labels as drawn.
export function unevenTimeAxes(): [string, string[]][] {
  return [...document.querySelectorAll<HTMLElement>('.chartSpace')]
    .map((space): [string, string[], boolean] => {
      const labels = [
        ...space.querySelectorAll('.MuiChartsAxis-directionX .MuiChartsAxis-tickLabel'),
      ].filter((label) => label.getBoundingClientRect().width > 0);
      const boxes = labels.map((label) => label.getBoundingClientRect());
      const centres = boxes.map((box) => box.left + box.width / 2);
      const steps = centres.slice(1).map((c, i) => c - centres[i]);
      const uneven = steps.some((step) => Math.abs(step - steps[0]) > 1);
      const overlapping = boxes.slice(1).some((box, i) => box.left < boxes[i].right);
      return [space.id, labels.map((label) => label.textContent ?? ''), uneven || overlapping];
    })
    .filter(([, , bad]) => bad)
    .map(([id, labels]) => [id, labels]);
}

// Whether the last warning of the top bar shows its whole text: inside the
// bar, which needs no scrolling, and not cut itself.
export function topBarWarningLayout() {
  const pane = document.getElementById('info-pane')!;
  const message = [...pane.querySelectorAll('[role="alert"] .MuiAlert-message')].at(-1)!;
  const bar = pane.getBoundingClientRect();
  const text = message.getBoundingClientRect();
  return {
    inside: text.top >= bar.top - 0.5 && text.bottom <= bar.bottom + 0.5,
    scrolls: pane.scrollHeight > pane.clientHeight,
    clipped: message.scrollHeight > message.clientHeight,
  };
}

// How the top bar lays out the expired sign-in's warning: the boxes whose
// height grew by more than one line of the warning over their height with the
// warning out of the bar, what scrolls sideways, the warning's lines of text,
// its buttons, and those of them that lie whole in the window and get a click
// at their centre.
export function expiredWarningLayout() {
  const pane = document.getElementById('info-pane')!;
  const alert = [...pane.querySelectorAll<HTMLElement>('[role="alert"]')].find((a) =>
    a.textContent?.includes('Your login is no longer valid'),
  )!;
  const boxes = [...pane.children].filter((c) => c.getAttribute('role') !== 'alert');
  const message = alert.querySelector('.MuiAlert-message')!;
  const line = parseFloat(getComputedStyle(message).lineHeight);
  const heights = () => boxes.map((b) => b.getBoundingClientRect().height);
  const withWarning = heights();
  alert.style.display = 'none';
  const without = heights();
  alert.style.display = '';
  const grown = boxes
    .map((b, i) => ({ box: b.id || b.textContent, from: without[i], to: withWarning[i] }))
    .filter(({ from, to }) => to > from + line + 0.5);
  const root = document.documentElement;
  const sideways = [pane, root]
    .filter((e) => e.scrollWidth > e.clientWidth)
    .map((e) => `${e.id || e.tagName} (${e.scrollWidth} in ${e.clientWidth}px)`);
  const buttons = [...alert.querySelectorAll('button')];
  const reached = buttons.filter((button) => {
    const at = button.getBoundingClientRect();
    const inWindow =
      at.left >= 0 && at.top >= 0 && at.right <= innerWidth && at.bottom <= innerHeight;
    const hit = document.elementFromPoint(at.left + at.width / 2, at.top + at.height / 2);
    return inWindow && hit !== null && button.contains(hit);
  });
  return {
    grown,
    sideways,
    lines: Math.round(
      (message.clientHeight -
        parseFloat(getComputedStyle(message).paddingTop) -
        parseFloat(getComputedStyle(message).paddingBottom)) /
        line,
    ),
    buttons: buttons.map((button) => button.textContent),
    buttonsShown: reached.map((button) => button.textContent),
  };
}

// What keeps the classic page from being used in the window: the model list,
// the detail area and the representation panes drawn too small to use, what
// of them lies beyond the window's sides, and what scrolls sideways (the
// page, or anything in it).
export function classicAreasLayout() {
  const least: Record<string, [number, number]> = {
    'model-list-pane': [240, 240],
    main: [240, 200],
    'rep-selection-pane': [240, 120],
  };
  const cramped: string[] = [];
  const offSide: string[] = [];
  for (const [id, [width, height]] of Object.entries(least)) {
    const box = document.getElementById(id)!.getBoundingClientRect();
    if (box.width < width || box.height < height)
      cramped.push(`${id} (${Math.round(box.width)} by ${Math.round(box.height)} px)`);
    if (box.left < -0.5 || box.right > innerWidth + 0.5) offSide.push(id);
  }
  // the list's own scroller shows at least a few entries
  const list = document.querySelector('.model-list-view')!.getBoundingClientRect();
  if (list.height < 150) cramped.push(`the model list (${Math.round(list.height)} px high)`);
  const sideways = [
    document.scrollingElement ?? document.documentElement,
    ...document.querySelectorAll('body *'),
  ]
    .filter((e) => {
      const style = getComputedStyle(e);
      const scrolls =
        e === document.scrollingElement || ['auto', 'scroll'].includes(style.overflowX);
      return scrolls && e.scrollWidth > e.clientWidth + 1 && e.getBoundingClientRect().width > 0;
    })
    .map((e) => `${e.id || e.tagName.toLowerCase()} (${e.scrollWidth} in ${e.clientWidth}px)`);
  return { cramped, offSide, sideways };
}

// What of the Transactions pane the user cannot see once the page is scrolled
// to it: its header and each entry of its list, each whole within the window
// and within the list's own box.
export function hiddenTransactions() {
  const pane = document.getElementById('transaction-list-pane')!;
  pane.scrollIntoView({ block: 'start' });
  const list = document.getElementById('transaction-list')!.getBoundingClientRect();
  const parts: [string, Element][] = [
    ['the header', pane.querySelector('.side-header')!],
    ...[...pane.querySelectorAll('#transaction-list > li')].map((item): [string, Element] => [
      item.textContent ?? '',
      item,
    ]),
  ];
  return parts
    .filter(([, e]) => {
      const box = e.getBoundingClientRect();
      const inWindow = box.height > 0 && box.top >= -0.5 && box.bottom <= innerHeight + 0.5;
      const inList =
        e.classList.contains('side-header') ||
        (box.top >= list.top - 0.5 && box.bottom <= list.bottom + 0.5);
      return !inWindow || !inList || !e.checkVisibility();
    })
    .map(([name]) => name);
}

// The function as a WebDriver script that returns its answer.
export function asScript(measure: () => unknown): string {
  return `return (${measure.toString()})();`;
}
