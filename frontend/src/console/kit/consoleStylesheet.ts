// The console's one stylesheet: colour tokens (light, and dark under
// data-theme="dark" on the document element), fonts, the shared rules the
// kit's class names rely on, and the narrow-window layout of the pages.
import { defaultFontsUrl } from '../../core/deploymentDefaults';
import { narrowQuery } from './useIsNarrow';

const tokens = `
:root {
  color-scheme: light;
  --cream: #f6f5f1;
  --cream-soft: #eceae4;
  --cream-deep: #e3e0d8;
  --paper: #fefdfb;
  --bg: var(--cream);
  --ink: #1a1d1f;
  --fg1: var(--ink);
  --ink-soft: #3a3e42;
  --ink-mute: #6b6e72;
  --ink-faint: #c0bdb2;
  --rule: #dcd8cf;
  --rule-soft: #e8e5de;
  --rule-hover: #c6c1b6;
  --rule-dark: #bdb8ad;
  --teal: #1f4e4a;
  --teal-bright: #2a6963;
  --amber: #c97a2a;
  --amber-soft: #e89548;
  --amber-text: #a3601d;
  --green: #4a8c3a;
  --green-bright: #5fa84d;
  --green-text: #3f7a31;
  --red: #b94a3a;
  --gold: #b8902f;
  --teal-fill: #1f4e4a;
  --teal-fill-hover: #2a6963;
  --red-fill: #b94a3a;
  --amber-fill: #a3601d;
  --on-fill: #fbfaf7;
  --sidebar-bg: #1f4e4a;
  --disabled-bg: #e8e8e4;
  --avatar-text: #e8a855;
  --failed-bg: #fce8e6;
  --failed-text: #a21;
  --failed-dot: #d43;
  --failed-hover: #f5ccc8;
  --failed-border: #f5b8b2;
  --logout-text: #c0392b;
  --logout-hover-bg: #f8e8e6;
  --status-complete-bg: #dde5eb;
  --status-complete-text: #3d5a70;
  --status-complete-dot: #6689a3;
  --status-running-bg: #cce8cc;
  --status-running-text: #262;
  --status-running-dot: #393;
  --status-queued-bg: #f5e8cc;
  --status-queued-text: #8f5c1e;
  --status-queued-dot: #d94;
  --status-processing-bg: #cce4f5;
  --status-processing-text: #1a6699;
  --status-processing-dot: #39d;
  --status-draft-text: #4e4e4a;
  --status-draft-dot: #969696;
  --shadow: #1a1d1f24;
  --shadow-strong: #1a1d1f59;
  --overlay: #1a1d1f73;
  --ease: cubic-bezier(.2, 0, 0, 1);
  --font-serif: "Spectral", Georgia, serif;
  --font-sans: "Work Sans", system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  --font-mono: "JetBrains Mono", ui-monospace, SFMono-Regular, Menlo, Consolas, "DejaVu Sans Mono", monospace;
}

:root[data-theme="dark"] {
  color-scheme: dark;
  --cream: #151716;
  --cream-soft: #252827;
  --cream-deep: #2d302f;
  --paper: #1d201f;
  --ink: #ecebe6;
  --ink-soft: #c8c7c1;
  --ink-mute: #9c9d98;
  --ink-faint: #5d605d;
  --rule: #3a3e3c;
  --rule-soft: #2c2f2e;
  --rule-hover: #4f5451;
  --rule-dark: #5a5f5c;
  --teal: #72c0b6;
  --teal-bright: #93d4ca;
  --amber-text: #e3a35f;
  --green-text: #8ccb78;
  --red: #e57c6e;
  --teal-fill: #2a6963;
  --teal-fill-hover: #337a73;
  --sidebar-bg: #142120;
  --disabled-bg: #2a2c2b;
  --failed-bg: #3b1f1b;
  --failed-text: #f2a397;
  --failed-dot: #e0574a;
  --failed-hover: #4a2621;
  --failed-border: #6e3029;
  --logout-text: #f08a7c;
  --logout-hover-bg: #3a201d;
  --status-complete-bg: #22303a;
  --status-complete-text: #a9c6db;
  --status-running-bg: #1d3420;
  --status-running-text: #9ad69a;
  --status-running-dot: #4caf4c;
  --status-queued-bg: #3a2d16;
  --status-queued-text: #e8bd7c;
  --status-processing-bg: #172f42;
  --status-processing-text: #8fc8f0;
  --status-draft-text: #bdbdb7;
  --shadow: #0006;
  --shadow-strong: #0009;
  --overlay: #0009;
}
`;

const base = `
*, *::before, *::after {
  box-sizing: border-box;
  margin: 0;
  padding: 0;
}
html, body, #root {
  height: 100%;
}
body {
  font-family: var(--font-sans);
  font-size: 14px;
  line-height: 1.5;
  background: var(--bg);
  color: var(--fg1);
}
button, input, select, textarea {
  font: inherit;
}

.press:active:not(:disabled) {
  transform: scale(0.98);
}

.hover-bg:hover:not(:disabled) {
  background: var(--hover-bg) !important;
}
.hover-color:hover:not(:disabled) {
  color: var(--hover-color) !important;
}
.hover-border:hover:not(:disabled) {
  border-color: var(--hover-border) !important;
}
.hover-underline:hover {
  text-decoration: underline;
}

.row-menu {
  opacity: 0;
}
.menu-row:hover .row-menu,
.menu-row:focus-within .row-menu {
  opacity: 1;
}
@media (hover: none) {
  .row-menu {
    opacity: 1;
  }
}

:focus-visible {
  outline: 2px solid var(--teal);
  outline-offset: 2px;
}
.sidebar :focus-visible {
  outline-color: var(--on-fill);
}
.sidebar-entries {
  flex: 1 1 auto;
  min-height: 0;
  overflow-x: hidden;
  overflow-y: auto;
}

@keyframes page-in {
  from {
    opacity: 0;
    transform: translateY(4px);
  }
  to {
    opacity: 1;
    transform: none;
  }
}
.page {
  animation: page-in 0.18s var(--ease);
}
@media (prefers-reduced-motion: reduce) {
  .page {
    animation: none;
  }
}

.info-row-input {
  border: 1px solid transparent;
  background: transparent;
  color: var(--ink);
  outline: none;
  transition: border-color 0.15s var(--ease), box-shadow 0.15s var(--ease);
}
/* Only a value that can be changed looks like a field being edited. */
.info-row-input:read-write:focus {
  background: var(--paper);
  border-color: var(--teal);
  box-shadow: 0 0 0 3px color-mix(in srgb, var(--teal) 8%, transparent);
}
.info-row-input:read-only:focus-visible {
  outline: 2px solid color-mix(in srgb, var(--teal) 40%, transparent);
  outline-offset: -2px;
}

.middle-ellipsis {
  display: flex;
  min-width: 0;
  overflow: hidden;
  white-space: nowrap;
}
.middle-ellipsis-head {
  flex: 0 1 auto;
  min-width: 0;
  overflow: hidden;
  text-overflow: ellipsis;
}
.middle-ellipsis-tail {
  flex: none;
}

/* a button that changes its label keeps the width of its longest one */
.swap-label {
  display: inline-grid;
}
.swap-label > * {
  grid-area: 1 / 1;
}
.swap-label > [aria-hidden="true"] {
  visibility: hidden;
}
.copy-link-button {
  flex: none;
}

.sim-back,
.status-short {
  display: none;
}

.page-card {
  margin: 20px 32px 32px;
}

.sim-list {
  width: var(--sim-panel-width, 300px);
  flex: none;
  overflow: auto;
  border-right: 1px solid var(--rule);
  background: var(--paper);
}
.sim-title {
  font-family: var(--font-mono);
  font-size: 20px;
  font-weight: 600;
}
.sim-timeline-grid {
  display: grid;
  grid-template-columns: minmax(0, 1fr) 280px;
  gap: 16px;
}
/* the detail beside a wide list in a middling window has no room for the
   timeline beside the run's panels: they go below it */
.sim-detail {
  container-type: inline-size;
}
@container (max-width: 640px) {
  .sim-timeline-grid {
    grid-template-columns: minmax(0, 1fr);
  }
}
.sim-files-tree {
  width: var(--files-panel-width, 280px);
  flex: none;
  overflow: auto;
  border-right: 1px solid var(--rule);
}
/* nor for the Files view's tree beside the file: the tree goes above it,
   as in a narrow window */
@container (max-width: 640px) {
  .sim-files-resizer {
    display: none !important;
  }
  .sim-files {
    flex-direction: column !important;
  }
  .sim-files-tree {
    width: 100%;
    max-height: 35%;
    border-right: none;
    border-bottom: 1px solid var(--rule);
  }
  .sim-files-content {
    flex: 1 1 auto !important;
    min-height: 0 !important;
  }
}

.table-head,
.table-row {
  display: grid;
  grid-template-columns: var(--table-columns);
  gap: 12px;
  align-items: center;
  padding: 12px 20px;
}
.table-head {
  padding-top: 8px;
  padding-bottom: 8px;
  font-family: var(--font-mono);
  font-size: 11px;
  letter-spacing: 0.04em;
  text-transform: uppercase;
  color: var(--ink-mute);
}
.table-row {
  border-top: 1px solid var(--rule-soft);
  font-size: 13px;
  color: var(--ink);
  text-decoration: none;
}
.table-row-link:hover {
  background: var(--cream-soft);
}
.table-cell {
  min-width: 0;
}
.table-cell-right {
  text-align: right;
}
`;

// Inline styles lay the wide pages out, so the narrow rules that replace a
// layout take priority over them.
const narrow = `
@media ${narrowQuery} {
  .status-full,
  .status-divider {
    display: none !important;
  }
  .status-short {
    display: inline-flex;
  }
  .status-bar {
    gap: 10px !important;
    padding: 0 12px !important;
  }

  .page-header,
  .page-gutter,
  .page-card-title {
    padding-left: 16px !important;
    padding-right: 16px !important;
  }
  .page-card {
    margin: 16px 16px 32px !important;
  }

  .projects-search,
  .projects-search input,
  .info-row input,
  .budget-figures input,
  .new-dist input,
  .new-dist textarea,
  .new-dist select {
    font-size: 16px !important;
  }

  .table-head {
    display: none !important;
  }
  /* the first row's top border parted it from the head; without the head it
     would double the rule under the panel's title */
  .table-head + .table-row {
    border-top: none;
  }
  .table-row {
    display: grid !important;
    grid-template-columns: minmax(0, 1fr) !important;
    gap: 10px 16px !important;
    align-items: start !important;
  }
  .table-row > .table-cell-right {
    text-align: left;
  }
  .table-row > [data-label] {
    flex-wrap: wrap;
  }
  .table-row > [data-label]::before {
    content: attr(data-label);
    display: block;
    flex: 0 0 100%;
    font-family: var(--font-mono);
    font-size: 9px;
    font-weight: 500;
    text-transform: uppercase;
    letter-spacing: 0.08em;
    color: var(--ink-mute);
    margin-bottom: 2px;
  }

  /* cells: name, running, current, total, spend, storage, models */
  .projects-row {
    grid-template-columns: repeat(3, minmax(0, 1fr)) !important;
  }
  .projects-row > :first-child {
    grid-column: 1 / -1;
  }

  /* cells: name, runs, visibility, link, created */
  .distributions-row {
    grid-template-columns: repeat(2, minmax(0, 1fr)) !important;
  }
  .distributions-row > :nth-child(1),
  .distributions-row > :nth-child(4) {
    grid-column: 1 / -1;
  }
  .distributions-row > :nth-child(5) {
    display: none !important;
  }

  /* cells: name, date, amount, status, links; the cards read name and
     status, then date and amount, then the links */
  .invoices-row {
    grid-template-columns: repeat(2, minmax(0, 1fr)) !important;
  }
  .invoices-row > :nth-child(4) {
    order: -1;
    grid-column: 2;
  }
  .invoices-row > :nth-child(1) {
    order: -2;
  }
  .invoices-row > :nth-child(5) {
    grid-column: 1 / -1;
  }

  /* cells: name, model, completed */
  .runs-row {
    grid-template-columns: repeat(2, minmax(0, 1fr)) !important;
  }
  .runs-row > :first-child {
    grid-column: 1 / -1;
  }

  .dash {
    overflow-y: auto !important;
  }
  .dash-tiles {
    flex-wrap: wrap !important;
    grid-template-columns: repeat(auto-fill, minmax(140px, 1fr)) !important;
  }
  .dash-tile {
    flex: 1 1 140px !important;
    min-width: 140px !important;
  }
  .dash-tile-wide {
    flex-basis: 100% !important;
    grid-column: 1 / -1 !important;
  }
  .dash-body,
  .dash-column {
    flex-direction: column !important;
  }
  .dash-panel {
    max-height: 420px !important;
  }

  .usage-tiles {
    flex-wrap: wrap !important;
    grid-template-columns: minmax(0, 1fr) !important;
  }
  .usage-tile {
    flex: 1 1 100% !important;
    grid-column: 1 / -1 !important;
  }
  .usage-tile-value {
    font-size: 28px !important;
  }

  .project-actions-row {
    display: flex !important;
    flex-wrap: wrap !important;
    gap: 8px !important;
  }
  .project-actions-row > * {
    flex: 1 1 calc(50% - 4px) !important;
  }
  .project-actions-row > :nth-last-child(-n + 2) {
    order: -1;
  }
  .project-actions-row > .project-action-delete {
    order: 1;
  }
  .project-title-edit input {
    width: 100% !important;
    font-size: 20px !important;
  }

  .budget-card {
    flex-direction: column !important;
    align-items: stretch !important;
  }
  .budget-figures {
    grid-template-columns: minmax(0, 1fr) !important;
    flex-direction: column !important;
  }

  .run-picker {
    grid-template-columns: minmax(0, 1fr) !important;
    flex-direction: column !important;
  }
  .run-picker-search {
    height: 340px !important;
  }
  .run-picker-selected {
    height: 240px !important;
  }
  .new-dist-actions {
    flex-wrap: wrap !important;
  }
  .new-dist-actions > button {
    flex: 1 1 0 !important;
  }
  .new-dist-error {
    flex-basis: 100% !important;
    width: 100% !important;
  }

  .info-row {
    flex-direction: column !important;
    align-items: stretch !important;
    gap: 4px !important;
  }
  .info-row-label {
    width: auto !important;
  }

  .table-pager {
    flex-wrap: wrap !important;
  }

  .sim-page[data-view="list"] .sim-detail,
  .sim-page[data-view="detail"] .sim-list {
    display: none !important;
  }
  .sim-page[data-view="list"] .sim-list {
    width: 100%;
    flex: 1 1 auto;
  }
  .sim-resizer,
  .sim-files-resizer {
    display: none !important;
  }
  .sim-page[data-view="detail"] .sim-back {
    display: inline-flex;
  }
  .sim-timeline-grid {
    grid-template-columns: minmax(0, 1fr);
  }
  .sim-files {
    flex-direction: column !important;
  }
  .sim-files-tree {
    width: 100%;
    max-height: 35%;
    border-right: none;
    border-bottom: 1px solid var(--rule);
  }
  .sim-files-content {
    flex: 1 1 auto !important;
    min-height: 0 !important;
  }
  .sim-title {
    font-size: 18px !important;
  }
}
`;

export const consoleStylesheet: string = tokens + base + narrow;

// The console's fonts (Spectral, Work Sans, JetBrains Mono) come from a public
// web-font service. Builds that must not reach it (tests against the fake
// service) set VITE_VASKOR_FONTS_URL empty; the fallback fonts of the tokens
// stand in then, as they do while the fonts load or when they never arrive.
export const fontsUrl: string = import.meta.env.VITE_VASKOR_FONTS_URL ?? defaultFontsUrl;

// Adds the console stylesheet to the document head, and a link to the fonts'
// stylesheet when there is one. A link added from script does not hold up
// rendering, and display=swap draws the text in the fallback fonts until the
// web fonts arrive, so nothing waits on the font service. Answers a function
// that removes both again.
export function mountConsoleStylesheet(
  doc: Document = document,
  fonts: string = fontsUrl,
): () => void {
  const added: HTMLElement[] = [];
  if (fonts !== '') {
    const link = doc.createElement('link');
    link.rel = 'stylesheet';
    link.href = fonts;
    link.dataset.consoleFonts = '';
    doc.head.appendChild(link);
    added.push(link);
  }
  const style = doc.createElement('style');
  style.dataset.consoleStylesheet = '';
  style.textContent = consoleStylesheet;
  doc.head.appendChild(style);
  added.push(style);
  return () => {
    for (const element of added) element.remove();
  };
}
