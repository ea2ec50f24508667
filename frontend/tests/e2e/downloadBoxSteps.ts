// The console's "On this computer" box of one run in the program's page
// (downloadBoxScript): record a folder as the model's local copy, show the
// box, press Download and wait for a text in the box.
import type { ProgramSession } from './programSession';

export const boxTextScript = `return document.getElementById('test-download-box')?.textContent ?? '';`;

export function boxDownloads(program: ProgramSession, accountId: () => string) {
  const boxHas = (what: string, text: string, ms?: number) =>
    program.untilEqual(
      what,
      `${boxTextScript.replace('return ', 'const t = ')}; return t.includes(arguments[0]);`,
      true,
      [text],
      ms,
    );
  // Shows the box of `runId` whose local copy is `dir`.
  const show = async (chid: string, runId: string, dir: string) => {
    await program.driver.session.executeAsync(
      `const done = arguments[arguments.length - 1];
         window.vaskorDownloadBox.recordLocalCopy(arguments[0], arguments[1], arguments[2])
           .then(() => done(true), (error) => done(String(error)));`,
      [accountId(), chid, dir],
    );
    await program.run(`document.getElementById('test-download-box')?.remove();`);
    await program.run(
      `window.vaskorDownloadBox.showDownloadBox(arguments[0], arguments[1], arguments[2]);`,
      accountId(),
      chid,
      runId,
    );
    await boxHas('the box with its local copy', dir);
  };
  // Presses Download in the box shown.
  const start = () =>
    program.run(
      `[...document.querySelectorAll('#test-download-box button')]
         .find((b) => b.textContent === 'Download').click();`,
    );
  // Waits until the box holds `ends`; answers the box's text.
  const ended = async (ends: string, ms?: number) => {
    await boxHas(`the download's end (${ends})`, ends, ms);
    return program.run<string>(boxTextScript);
  };
  // The three steps: the box's text at the download's end.
  const download = async (chid: string, runId: string, dir: string, ends: string, ms?: number) => {
    await show(chid, runId, dir);
    await start();
    return ended(ends, ms);
  };
  return { show, start, ended, download };
}
