// The classic page's first import: it runs before the page's libraries are
// loaded and its interface is drawn, so that the read of the handed-over
// account's cached runs goes on meanwhile.
import { beginHandedOverOpening } from './model/earlyOpening';

beginHandedOverOpening();
