#pragma once
// A window's page whose web process ends (a crash, e.g. of the graphics
// driver, or its memory limit) leaves the window frozen on its last frame,
// then blank. The watch logs the end with its reason and loads the page
// again; a page whose process keeps ending (page_restarts.hpp) is given up
// with a message that the program must be restarted.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace webview {

// "the web process crashed", ... for the log.
const char* web_process_end_reason(WebKitWebProcessTerminationReason reason);

// Watches the web process of the page in `view`, the view of window
// `label`. `page_ended` runs first at each end, before the page is loaded
// again; the message is titled `title`.
void watch_web_process(WebKitWebView* view, const std::string& label, const std::string& title,
                       std::function<void()> page_ended);

}  // namespace webview
