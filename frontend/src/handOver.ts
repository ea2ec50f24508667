// The classic page's first script, run before anything else of the page has
// loaded: with the console as the preferred view, the start goes on to
// console.html from here (the build makes it a script of its own,
// handOverScript.ts). The page's entry then loads nothing.
import { redirectToPreferredView } from './core/interfaceSwitch';

redirectToPreferredView();
