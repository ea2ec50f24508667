// The benchmark page: the simulations list of a workspace holding every
// simulation, drawn from the account cache of 10,000 runs, and the anchor,
// one getAll of the same store, both in this page.
import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router";
import type { RunEntryWire } from "../../frontend/src/core/runRecord";
import {
  cachedRuns,
  openCache,
  storeRuns,
} from "../../frontend/src/console/data/cache";
import { SimulationList } from "../../frontend/src/console/pages/simulations/SimulationList";
import {
  runsInScope,
  simulationItems,
} from "../../frontend/src/console/pages/simulations/simulationData";

let accountId = "";
let root: Root | undefined;

const frame = () =>
  new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

async function fill(account: string, rows: RunEntryWire[]): Promise<void> {
  accountId = account;
  await storeRuns(accountId, rows);
}

// From the read of the cache to the list drawn on screen, in a panel of the
// size the simulations page gives it; `drawMs` is the part after the items
// were made.
async function list(): Promise<{
  ms: number;
  drawMs: number;
  count: number;
  rows: number;
}> {
  root?.unmount();
  document.body.replaceChildren();
  const start = performance.now();
  const runs = await cachedRuns(accountId);
  const scope = {
    kind: "workspace" as const,
    workspaceId: "all",
    chids: new Set(runs.map((run) => run.chid)),
  };
  const items = simulationItems(runsInScope(runs, scope, []));
  const drawStart = performance.now();
  const host = document.createElement("aside");
  host.style.cssText = "width: 360px; height: 900px; overflow: auto";
  document.body.append(host);
  root = createRoot(host);
  flushSync(() =>
    root?.render(
      <MemoryRouter>
        <SimulationList
          items={items}
          selectedId={items[0]?.id}
          deprecating={new Set()}
          onChoose={() => {}}
          onDescribe={() => {}}
          onDeprecate={() => {}}
        />
      </MemoryRouter>,
    ),
  );
  await frame();
  const end = performance.now();
  return {
    ms: end - start,
    drawMs: end - drawStart,
    count: runs.length,
    rows: host.querySelectorAll('[role="listitem"]').length,
  };
}

async function getAll(): Promise<{
  ms: number;
  drawMs: number;
  count: number;
  rows: number;
}> {
  const db = await openCache(accountId);
  const start = performance.now();
  const rows = await db.getAll("runs");
  await frame();
  return { ms: performance.now() - start, drawMs: 0, count: rows.length, rows: 0 };
}

Object.assign(window, { consoleOpenBench: { fill, list, getAll } });
