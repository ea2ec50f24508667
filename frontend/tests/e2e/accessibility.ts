// axe over a page in the browser: the WCAG 2.0 and 2.1 A and AA rules, and
// which of their serious findings are known and why.
import { AxeBuilder } from '@axe-core/playwright';
import type { Page } from 'playwright-core';

export const wcagTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

// One critical or serious violation of a rule on a page state.
export interface Finding {
  page: string;
  rule: string;
  impact: 'critical' | 'serious';
  help: string;
  targets: string[];
  // axe's words on the first element found
  summary: string;
}

// A serious finding that the page's drawing causes and that stays: the
// rule, on which pages, on which elements (every one must match).
interface KnownFinding {
  rule: string;
  page: RegExp;
  targets: RegExp;
  why: string;
}

export const knownFindings: KnownFinding[] = [
  {
    rule: 'nested-interactive',
    page: /^console simulations/,
    targets: /^(div|\.hover-bg)\[(role="(tab|option)"|title=")/,
    why: 'each tab of the tab strip, and of its list of all tabs, holds its own close button',
  },
  {
    rule: 'color-contrast',
    page: /^console simulations/,
    targets:
      /^div\[data-stage-strip=""\] > div\[data-stage="\w+"\](\[data-state="\w+"\])? > div:nth-child\(2\)$/,
    why: "the stage strip is a placeholder at half opacity until the run's events are known (for good without a run), its 10 px labels in --ink-mute",
  },
  {
    rule: 'link-in-text-block',
    page: /^console sign-up/,
    targets: /^(\.hover-underline|a\[href\$="#\/login"\])$/,
    why: 'the footer\'s "Sign in" link is --teal-bright in a line of --ink-mute, underlined only on hover',
  },
  {
    rule: 'color-contrast',
    page: /^classic /,
    targets: /^#simple-tab-\d$/,
    why: "the chosen detail tab is the default theme's primary #1976d2 on the page's #f6f6f6 (4.25:1)",
  },
];

// The critical and serious violations axe finds on the page as it is now.
export async function auditPage(page: Page, name: string): Promise<Finding[]> {
  const result = await new AxeBuilder({ page }).withTags(wcagTags).analyze();
  if (result.passes.length === 0) throw new Error(`axe checked nothing on ${name}`);
  const findings: Finding[] = [];
  for (const violation of result.violations) {
    if (violation.impact !== 'critical' && violation.impact !== 'serious') continue;
    findings.push({
      page: name,
      rule: violation.id,
      impact: violation.impact,
      help: violation.help,
      targets: violation.nodes.map((node) => node.target.join(' ')),
      summary: violation.nodes[0]?.failureSummary ?? '',
    });
  }
  return findings;
}

// The findings that fail: every critical one, and the serious ones not known.
export function unexplained(findings: Finding[]): Finding[] {
  return findings.filter(
    (finding) =>
      finding.impact === 'critical' ||
      !knownFindings.some(
        (known) =>
          known.rule === finding.rule &&
          known.page.test(finding.page) &&
          finding.targets.every((target) => known.targets.test(target)),
      ),
  );
}

// What a keyboard user must be able to reach: the controls, and whatever
// else the mouse can click (the outermost element with a pointer cursor).
const controls = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[role="button"]:not([aria-disabled="true"])',
  '[role="tab"]',
  '[role="option"]',
  '[role="menuitem"]',
  '[role="switch"]',
  '[role="checkbox"]',
  '[tabindex]:not([tabindex="-1"])',
].join(', ');

// Tabs through the page from its start, `presses` times, and answers the
// controls (described by tag, role, label and text) that never took the
// focus.
// Only the controls inside `scope` count, as behind a modal dialog.
export async function unreachableControls(
  page: Page,
  presses: number,
  scope = 'body',
): Promise<string[]> {
  const count = await page.evaluate(
    ({ selector, root }) => {
      // Hidden from assistive technology too, such as the native mirror of
      // a custom select, is not a control of its own.
      const visible = (e: Element) =>
        e.getClientRects().length > 0 &&
        getComputedStyle(e).visibility !== 'hidden' &&
        e.closest('[aria-hidden="true"]') === null;
      const within = document.querySelector(root);
      if (within === null) return 0;
      const clickable = [...within.querySelectorAll('*')].filter(
        (e) =>
          getComputedStyle(e).cursor === 'pointer' &&
          (e.parentElement === null || getComputedStyle(e.parentElement).cursor !== 'pointer') &&
          e.closest('[disabled], [aria-disabled="true"]') === null,
      );
      const wanted = new Set([...within.querySelectorAll(selector), ...clickable]);
      for (const old of document.querySelectorAll('[data-keyboard-check]'))
        old.removeAttribute('data-keyboard-check');
      let n = 0;
      for (const element of wanted) {
        if (visible(element)) element.setAttribute('data-keyboard-check', String(n++));
      }
      const seen = new Set<string>();
      (window as unknown as { __focused: Set<string> }).__focused = seen;
      // A label around an input, which the mouse may click anywhere, is
      // reached with its input.
      // The tabs of a tab list take the focus one at a time, the others
      // through the arrow keys: one reached counts for all.
      document.addEventListener('focusin', (event) => {
        const target = event.target as Element;
        const list =
          target.getAttribute('role') === 'tab' ? target.closest('[role="tablist"]') : null;
        for (const tab of list?.querySelectorAll('[role="tab"][data-keyboard-check]') ?? [])
          seen.add(tab.getAttribute('data-keyboard-check')!);
        for (let e: Element | null = target; e !== null; e = e.parentElement) {
          const mark = e.getAttribute('data-keyboard-check');
          if (mark !== null) seen.add(mark);
          if (target.tagName !== 'INPUT') break;
        }
      });
      (document.activeElement as HTMLElement | null)?.blur();
      return n;
    },
    { selector: controls, root: scope },
  );
  if (count === 0) throw new Error('no controls on the page');
  for (let i = 0; i < presses; i += 1) await page.keyboard.press('Tab');
  return page.evaluate(() => {
    const seen = (window as unknown as { __focused: Set<string> }).__focused;
    return [...document.querySelectorAll('[data-keyboard-check]')]
      .filter((e) => !seen.has(e.getAttribute('data-keyboard-check')!))
      .map((e) =>
        [
          e.tagName.toLowerCase(),
          e.getAttribute('role') ?? '',
          e.getAttribute('aria-label') ?? e.getAttribute('title') ?? '',
          (e.textContent ?? '').trim().slice(0, 40),
        ].join('|'),
      );
  });
}
