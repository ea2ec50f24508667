// The classic page's entry. The read of the handed-over account's cached
// runs begins first; the page itself (its libraries and interface) is loaded
// while it goes on.
import { beginHandedOverOpening } from './classic/model/earlyOpening';
// The page's stylesheet is linked from the page itself, not loaded with the
// interface.
import './classic/ui/classic.css';

beginHandedOverOpening();
import('./classic/startClassic')
  .then(({ startClassic }) => startClassic())
  .catch((error: unknown) => console.error('could not load the classic page', error));
