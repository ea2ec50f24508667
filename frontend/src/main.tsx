// The classic page's entry. A start straight into the console goes on to it
// at once, before anything of the classic interface is loaded. Otherwise the
// read of the handed-over account's cached runs begins first, and the page
// itself (its libraries and interface) is loaded while it goes on.
import { beginHandedOverOpening } from './classic/model/earlyOpening';
import { redirectToPreferredView } from './core/interfaceSwitch';
// The page's stylesheet is linked from the page itself, not loaded with the
// interface.
import './classic/ui/classic.css';

if (!redirectToPreferredView()) {
  beginHandedOverOpening();
  import('./classic/startClassic')
    .then(({ startClassic }) => startClassic())
    .catch((error: unknown) => console.error('could not load the classic page', error));
}
