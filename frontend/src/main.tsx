// The classic page's entry. A start straight into the console has gone on to
// it already, from the page's first script (handOver.ts), and loads nothing
// here. Otherwise the read of the handed-over account's cached runs begins
// first, and the page itself (its libraries and interface) is loaded while it
// goes on.
import { beginHandedOverOpening } from './classic/model/earlyOpening';
import { readPreferredView } from './core/interfaceSwitch';
// The page's stylesheet is linked from the page itself, not loaded with the
// interface.
import './classic/ui/classic.css';

if (readPreferredView() === undefined) {
  beginHandedOverOpening();
  import('./classic/startClassic')
    .then(({ startClassic }) => startClassic())
    .catch((error: unknown) => console.error('could not load the classic page', error));
}
