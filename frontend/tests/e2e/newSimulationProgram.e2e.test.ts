// A new simulation submitted once in the real program under Xvfb, driven
// through WebKitWebDriver, against the fake service: the input file chosen
// through the page's file input, analysed in the worker, drawn, submitted,
// and the new run opened. The screenshot goes to test-artifacts/.
import { join } from 'node:path';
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

const fixture = join(import.meta.dirname, 'fixtures/stair_pressurisation.fds');

describe.runIf(e2eProgram)('a new simulation in the program under Xvfb', () => {
  let service: RunningFakeService;
  let program: ProgramSession;
  const run = <T>(script: string, ...args: unknown[]) => program.run<T>(script, ...args);
  const until = <T>(what: string, script: string, args: unknown[] = []) =>
    program.until<T>(what, script, args);

  beforeAll(async () => {
    service = await startFakeService({ port: e2eServicePort });
    program = await startProgramSession({ name: 'new-simulation' });
    await until('the first page', `return document.readyState === 'complete' || null;`);
  });

  afterAll(async () => {
    await program?.close();
    await service?.close();
  });

  it('submits an input chosen through the file input and opens the new run', async () => {
    const project = service.state.projects[1];
    // The classic page opens the console from the stored preferred view.
    await run(
      `for (const [key, value] of Object.entries(arguments[0])) localStorage.setItem(key, value);
       window.staleTestPage = true;
       location.reload();`,
      consoleAccount(service, 'alice').storage,
    );
    await until(
      'the console',
      `return (!window.staleTestPage && !!document.querySelector('footer.status-bar')) || null;`,
    );
    await run('location.hash = arguments[0];', `#/simulations/new?project=${project.id}`);
    await until(
      'the new simulation page',
      `return (document.querySelector('input[type=file]') &&
               [...document.querySelectorAll('input')].some((i) => i.value.includes('(' + arguments[0] + ')'))) || null;`,
      [project.number],
    );
    await program.driver.session.sendKeys('input[type=file]', fixture);
    const label = await until<string>(
      'the allocation chart',
      `const chart = document.querySelector('figure [role="img"]');
       return chart ? chart.getAttribute('aria-label') : null;`,
    );
    expect(label).toBe(
      '5 MPI processes, 84% balanced. Busiest process 8,000 cells, average 6,700.',
    );
    await program.screenshot('new-simulation-program.png');

    const before = service.state.runs.length;
    await run(
      `const submit = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Submit simulation');
       submit.click();
       submit.click();`,
    );
    const hash = await until<string>(
      'the new run',
      `return /^#\\/workspace\\/[^/]+\\/[0-9a-z-]+$/.test(location.hash) ? location.hash : null;`,
    );
    const runId = hash.split('/').at(-1);
    expect(hash).toBe(`#/workspace/${project.id}/${runId}`);
    expect(service.state.runs.length).toBe(before + 1);
    expect(service.state.runs.find((r) => r.run_id === runId)).toMatchObject({
      chid: 'stair_pressurisation',
    });
  });
});
