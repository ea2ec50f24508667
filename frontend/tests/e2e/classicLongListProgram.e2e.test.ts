// The classic model list of an account with a thousand models in the real
// program under Xvfb, driven through WebKitWebDriver, against the fake
// service: the list draws the entries in view, and the mouse wheel (real X
// input) brings the others in where they belong. Screenshots go to
// test-artifacts/. Runs when VASKOR_E2E_PROGRAM names such a program
// (scripts/test.d/60-pages-e2e.sh).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { consoleAccount } from './consoleJourney';
import {
  e2eProgram,
  e2eServicePort,
  startProgramSession,
  type ProgramSession,
} from './programSession';

interface DrawnList {
  // the count beside the search
  stat: string;
  // the drawn entries: CHID, place among the shown ones, of how many
  entries: [string, number, number][];
  // whether the list's view (its scroller) shows entries from top to bottom:
  // nothing between two drawn entries, above the first or below the last
  // wider than the list's margin and padding and an entry's margins (an
  // entry is about 100 px high)
  covered: boolean;
}

const drawnList = `
  const list = document.getElementById('model-list');
  const box = list.parentElement.getBoundingClientRect();
  const items = [...list.querySelectorAll('li')];
  const rects = items.map((li) => li.getBoundingClientRect());
  const space = 40;
  const covered =
    rects.length > 0 &&
    rects[0].top <= box.top + space &&
    rects.at(-1).bottom >= box.bottom - space &&
    rects.every((rect, i) => i === 0 || rect.top - rects[i - 1].bottom <= space);
  return {
    stat: document.getElementById('stat').textContent,
    entries: items.map((li) => [
      li.dataset.chid,
      Number(li.getAttribute('aria-posinset')),
      Number(li.getAttribute('aria-setsize')),
    ]),
    covered,
  };`;

describe.runIf(e2eProgram)('a long classic model list in the program under Xvfb', () => {
  let service: RunningFakeService;
  let program: ProgramSession;

  beforeAll(async () => {
    service = await startFakeService({ port: e2eServicePort, runCount: 4000 });
    program = await startProgramSession({ name: 'classic-long-list' });
    await program.untilEqual('the first page', 'return document.readyState', 'complete');
  });

  afterAll(async () => {
    await program?.close();
    await service?.close();
  });

  it('draws only the entries in view and brings the others in with the wheel', async () => {
    const alice = consoleAccount(service, 'alice');
    const models = new Set(
      (service.state.runs as unknown as { chid: string; account_id: string }[])
        .filter((run) => run.account_id === service.state.org.account_id)
        .map((run) => run.chid),
    );
    expect(models.size).toBeGreaterThan(900);
    await program.untilEqual(
      'the account chooser',
      `return document.body.innerText.includes('Select an account:');`,
      true,
    );
    await program.run(
      `localStorage.setItem('VaskorCredentials', arguments[0]);
       sessionStorage.setItem('VaskorActiveAccount', arguments[1]);
       location.reload();`,
      alice.storage.VaskorCredentials,
      alice.id,
    );
    await program.until(
      'every model counted',
      `const stat = document.getElementById('stat')?.textContent ?? '';
       return stat.endsWith('/' + arguments[0]) || null;`,
      [models.size],
      120_000,
    );
    const top = await program.run<DrawnList>(drawnList);
    const shown = Number(top.stat.split('/')[0]);
    expect(shown).toBeGreaterThan(500);
    expect(top.entries.length).toBeGreaterThan(3);
    expect(top.entries.length).toBeLessThan(40);
    expect(top.entries.map(([, place, of]) => [place, of])).toEqual(
      top.entries.map((_, i) => [i + 1, shown]),
    );
    expect(top.covered).toBe(true);

    // the wheel over the list, as a user scrolls it
    const [x, y] = await program.run<[number, number]>(
      `const box = document.getElementById('model-list').parentElement.getBoundingClientRect();
       return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];`,
    );
    const window = await program.xdotool('search', '--onlyvisible', '--name', '^Vaskor Client');
    const geometry = await program.xdotool('getwindowgeometry', '--shell', window.split('\n')[0]!);
    const origin = Object.fromEntries(geometry.split('\n').map((line) => line.split('=')));
    await program.xdotool(
      'mousemove',
      String(x + Number(origin.X)),
      String(y + Number(origin.Y)),
      'click',
      '--repeat',
      '60',
      '--delay',
      '20',
      '5',
    );
    await program.until(
      'the list scrolled',
      `return document.getElementById('model-list').parentElement.scrollTop > 1000 || null;`,
    );
    await program.until(
      'the entries of the new place drawn',
      `const list = document.getElementById('model-list');
       const first = list.querySelector('li');
       return (first && Number(first.getAttribute('aria-posinset')) > 5) || null;`,
    );
    const scrolled = await program.run<DrawnList>(drawnList);
    await program.screenshot('classic-program-long-list-scrolled.png');
    expect(scrolled.covered).toBe(true);
    expect(scrolled.entries.length).toBeLessThan(40);
    const first = scrolled.entries[0][1];
    expect(scrolled.entries.map(([, place]) => place)).toEqual(
      scrolled.entries.map((_, i) => first + i),
    );
    // in the order of the whole list
    const chids = scrolled.entries.map(([chid]) => chid);
    expect(chids).toEqual([...chids].sort(new Intl.Collator().compare));

    // to the end: the last model is drawn and nothing is left below it
    await program.run(
      `const view = document.getElementById('model-list').parentElement;
       view.scrollTop = view.scrollHeight;`,
    );
    await program.until(
      'the last entry drawn',
      `const items = [...document.querySelectorAll('#model-list li')];
       const last = items.at(-1);
       return (last && last.getAttribute('aria-posinset') === last.getAttribute('aria-setsize')) || null;`,
    );
    const gap = await program.run<number>(
      `const list = document.getElementById('model-list');
       const last = [...list.querySelectorAll('li')].at(-1);
       const view = list.parentElement.getBoundingClientRect();
       return Math.round(view.bottom - last.getBoundingClientRect().bottom);`,
    );
    // the last entry's margin and the list's padding below it
    expect(gap).toBeGreaterThanOrEqual(13);
    expect(gap).toBeLessThan(40);
    await program.screenshot('classic-program-long-list-end.png');
  });
});
