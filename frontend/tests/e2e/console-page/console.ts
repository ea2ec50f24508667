// The console page's start, as the program's console.html runs it, with a way
// for the test to start a run download through the page's desktop adapter
// (the shell stand-in of the test holds it until the test ends it).
import { desktopAdapter } from '../../../src/core/desktopAdapter';
import { startConsole } from '../../../src/console/startConsole';

(window as unknown as Record<string, unknown>).startTestDownload = () => {
  desktopAdapter
    .downloadRun('test-run', '/tmp/test-run')
    .catch((error: unknown) => console.error('test download failed', error));
};

startConsole();
