// The classic page's start, as the program's index.html runs it.
import '../../../frontend/src/main';
