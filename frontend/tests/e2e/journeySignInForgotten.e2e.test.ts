// Journey: the real program under Xvfb follows a running run in the console
// while the service goes away, then comes back as a fresh start that no
// longer takes the program's sign-in. The failed sync leaves the age of the
// last good one; the forgotten sign-in leads to the console's sign-in page,
// and no answer of the service is ever shown as the run's log. Screenshots
// go to test-artifacts/journey-6-*.png.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  startFakeService,
  type RunningFakeService,
} from '../../../testing/fake-service/src/service.mjs';
import { openConsole, startJourney, syncNow, type Journey } from './journeySteps';
import { e2eProgram, e2eServicePort } from './programSession';

describe.runIf(e2eProgram)('journey: the service forgets the sign-in', () => {
  let journey: Journey;
  let restarted: RunningFakeService | undefined;

  beforeAll(async () => {
    journey = await startJourney('journey-sign-in-forgotten');
  });

  afterAll(async () => {
    await restarted?.close();
    await journey?.close();
  });

  it('keeps the last good sync while away, and asks for a sign-in once the service forgot it', async () => {
    const { service, program } = journey;
    const { run, until, screenshot } = program;
    await openConsole(program, service, 'alice');
    const running = service.state.runs.find((r) => r.phase === 'running')!;
    const project = service.state.projects.find((p) => p.number === running.project_number)!;
    const runPath = `/workspace/${project.id}/${running.run_id}`;
    await run('location.hash = arguments[0];', runPath);
    const progress = await until<string>(
      'the running stage with its progress',
      `const rows = [...document.querySelectorAll('[data-stage="running"][data-state="active"]')];
       const text = rows.at(-1)?.textContent ?? '';
       return /\\d+%/.test(text) && document.querySelector('h1.sim-title')?.textContent === arguments[0]
         ? text : null;`,
      [running.chid],
    );
    expect(progress).toMatch(/\d+% \(/);
    // Whatever the page shows from now on is watched for a raw answer.
    await run(
      `window.rawAnswerSeen = null;
       new MutationObserver(() => {
         const text = document.body.innerText;
         if (/"(code|errors)"\\s*:/.test(text)) window.rawAnswerSeen ??= text;
       }).observe(document.body, { childList: true, subtree: true, characterData: true });`,
    );

    // Away, and five minutes on: the failed sync leaves the last good one's age.
    await service.outage.goAway();
    await run(`const real = Date.now; Date.now = () => real() + 5 * 60000;`);
    await syncNow(program);
    const bar = await until<string>(
      'the failed sync',
      `const bar = document.querySelector('footer.status-bar');
       const button = bar.querySelector('button[aria-label="Sync now"]');
       return !button.disabled && bar.textContent.includes('Last sync: 5 min ago') ? bar.textContent : null;`,
    );
    expect(bar).not.toContain('just now');
    await screenshot('journey-6-service-away.png');

    // Back as a fresh start that forgot every token: the run page's next poll
    // is refused, and the console asks for a sign-in with the way back.
    restarted = await startFakeService({ port: e2eServicePort });
    const hash = await until<string>(
      'the sign-in page',
      `const heading = [...document.querySelectorAll('h1, h2')].some((h) => h.textContent === 'Sign in');
       return heading && location.hash.startsWith('#/login') ? location.hash : null;`,
      [],
      60_000,
    );
    expect(hash).toBe(`#/login?redirect_to=${encodeURIComponent(`${service.origin}${runPath}`)}`);
    await screenshot('journey-6-sign-in-forgotten.png');
    expect(await run('return window.rawAnswerSeen;')).toBe(null);
  });
});
