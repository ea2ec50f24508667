#pragma once

namespace vaskor {

// The program: logging, the application builder with its plug-ins, state,
// setup hook and command dispatcher, the context built on its own thread,
// then the event loop. Ends the process when the loop ends.
[[noreturn]] void app_main();

}  // namespace vaskor
