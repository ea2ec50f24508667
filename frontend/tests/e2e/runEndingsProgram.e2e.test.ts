// Runs that ended without results in the real program under Xvfb, driven
// through WebKitWebDriver, against the fake service: a failed run (FDS
// stopped with an error) and a killed one are told as such, offer no
// download and are not among the completed runs, in the classic interface
// (model list, Running panel) and in the console (run page, its list, the
// dashboard). Screenshots go to test-artifacts/run-endings-*.png.
// Runs when VASKOR_E2E_PROGRAM names such a program built for
// http://127.0.0.1:$VASKOR_E2E_SERVICE_PORT (scripts/test.d/60-pages-e2e.sh).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { consoleAccount, type ConsoleAccount } from './consoleJourney';
import { openConsole, startJourney, type Journey } from './journeySteps';
import { e2eProgram, type ProgramSession } from './programSession';

interface SeededRun {
  run_id: string;
  chid: string;
  account_id: string;
  phase: string;
  open_ms?: number;
  project_number: string;
}

describe.runIf(e2eProgram)('runs that ended without results, in the program', () => {
  let journey: Journey;
  let service: Journey['service'];
  let program: ProgramSession;
  let alice: ConsoleAccount;

  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, expected: T, args: unknown[] = []) =>
    program.untilEqual(what, script, expected, args, 30_000);
  const screenshot = (name: string) => program.screenshot(name);

  // The newest run of a simulation of alice's organisation that ended in
  // `phase`, and whose model the classic list shows (an older run has its
  // results in storage).
  function newestEnded(phase: string): SeededRun {
    const runs = (service.state.runs as unknown as SeededRun[]).filter(
      (r) => r.account_id === service.state.org.account_id,
    );
    const found = runs.find(
      (r) =>
        r.phase === phase &&
        runs.every((o) => o.chid !== r.chid || (o.open_ms ?? 0) <= (r.open_ms ?? 0)) &&
        runs.some((o) => o.chid === r.chid && o.phase === 'stored'),
    );
    if (found === undefined) throw new Error(`no listed simulation whose newest run is ${phase}`);
    return found;
  }

  beforeAll(async () => {
    journey = await startJourney('run-endings');
    ({ service, program } = journey);
    alice = consoleAccount(service, 'alice');
  });

  afterAll(() => journey?.close());

  it('the classic model list and Running panel tell them', async () => {
    const failed = newestEnded('failed');
    const killed = newestEnded('killed');
    await until(
      'the account chooser',
      `return document.body.innerText.includes('Select an account:');`,
      true,
    );
    await run(
      `localStorage.setItem('VaskorCredentials', arguments[0]);
       sessionStorage.setItem('VaskorActiveAccount', arguments[1]);
       location.reload();`,
      alice.storage.VaskorCredentials,
      alice.id,
    );
    const ending = `return document.getElementById(arguments[0])?.querySelector('.run-ending')?.textContent ?? null;`;
    await until('the failed model', ending, 'Last run ended without results', [failed.chid]);
    // The list alone cannot tell a kill: the run's events do, once read.
    await until('the killed model', ending, 'Last run ended without results', [killed.chid]);
    await run(`document.getElementById(arguments[0]).scrollIntoView();`, failed.chid);
    await screenshot('run-endings-classic-list.png');

    await run(`document.getElementById(arguments[0]).click();`, killed.chid);
    await until(
      'the Running panel',
      `return document.querySelector('#ec2-panel .rep-note')?.textContent ?? null;`,
      'Last run killed, no results',
    );
    await until('the killed model', ending, 'Last run killed, no results', [killed.chid]);
    // Its Running panel stays veiled: there is nothing running to act on.
    expect(
      await run(`return document.getElementById('ec2-panel').classList.contains('rep-present');`),
    ).toBe(false);
    await screenshot('run-endings-classic-killed.png');

    await run(`document.getElementById(arguments[0]).click();`, failed.chid);
    await until(
      'the Running panel',
      `return document.querySelector('#ec2-panel .rep-note')?.textContent ?? null;`,
      'Last run ended without results',
    );
    await screenshot('run-endings-classic-failed.png');
  });

  it('the console run page, its list and the dashboard tell them and offer no download', async () => {
    await openConsole(program, service, 'alice');
    for (const [phase, label] of [
      ['failed', 'No results'],
      ['killed', 'Killed'],
    ]) {
      const ended = newestEnded(phase);
      const project = service.state.projects.find((p) => p.number === ended.project_number)!;
      await run(`location.hash = arguments[0];`, `#/workspace/${project.id}/${ended.run_id}`);
      await until(
        `the ${phase} run's badge`,
        `const title = document.querySelector('.sim-title');
         return title?.textContent === arguments[0] ? title.nextElementSibling?.textContent ?? null : null;`,
        label,
        [ended.chid],
      );
      await until(
        `the ${phase} run's row`,
        `const row = document.querySelector('.sim-list [role="listitem"][aria-current="true"]');
         return row?.textContent?.startsWith(arguments[0]) ? row.textContent.includes(arguments[1]) : null;`,
        true,
        [ended.chid, label],
      );
      await until(
        `the ${phase} run's timeline`,
        `const stage = document.querySelector('.sim-detail [data-stage="complete"]');
         return stage ? stage.textContent.includes('Model run has completed') : null;`,
        false,
      );
      expect(
        await run(
          `return [...document.querySelectorAll('.sim-detail button')]
             .map((b) => b.textContent).filter((t) => t.startsWith('Download'));`,
        ),
      ).toEqual([]);
      await screenshot(`run-endings-console-${phase}.png`);
    }

    await run(`location.hash = '#/dashboard';`);
    const completed = `const panel = [...document.querySelectorAll('section')]
        .find((s) => s.querySelector('h2')?.textContent === 'Recently completed');
      const rows = panel ? [...panel.querySelectorAll('[data-run]')] : [];`;
    await until('the recently completed runs', `${completed} return rows.length > 0;`, true);
    expect(
      await run(
        `${completed} return rows.map((r) => r.getAttribute('data-run'))
           .filter((id) => arguments[0].includes(id));`,
        [newestEnded('failed').run_id, newestEnded('killed').run_id],
      ),
    ).toEqual([]);
    await screenshot('run-endings-console-dashboard.png');
  });
});
