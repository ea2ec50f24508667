// The console page's start, as the program's console.html runs it.
import '../../../frontend/src/console';
