#pragma once
// Where the program's web views may go.
//
// The contract (pages and backends rely on it):
// - A window stays on its own origin (the program's pages, vaskor://localhost,
//   or the dev server): every other top-level address that the page leads it
//   to (a link, a form, a redirect, window.location) is not loaded in the
//   window. A web address (http, https, mailto) is handed to the system
//   browser instead; any other (file:, data:, about:, ...) is refused.
// - A popup never shows anything in the program and never gets the page API:
//   window.open(url) and a target="_blank" link with a web address open that
//   address in the system browser, and window.open answers null. A popup
//   opened empty (window.open('') or 'about:blank', as a page does to open
//   it within the click and point it at an address it still has to fetch) is
//   held hidden on about:blank, without the page API and without clipboard
//   access; the first
//   address it is pointed at (opened.location.href = url) goes to the system
//   browser as above and the hidden popup is closed. A popup may never load
//   the program's own pages.
// - A frame inside a page holds what its page puts there: its srcdoc
//   (about:srcdoc), the empty document (about:blank) or one of the
//   program's own pages (which gets no page API there). Another site's
//   address is not loaded in a frame, nor handed to the system browser: a
//   frame loads without the user asking. The program's pages are served
//   with kPageFramePolicy, which keeps every other address out of their
//   frames (and their frames' frames) before a backend is asked.
// So a page that wants an address shown to the user opens it with
// window.open (within a click, or empty first and pointed at it once known);
// an address that needs the signed-in user's bearer token must be turned
// into one that does not (a signed link) before it is handed out.

#include <string_view>

namespace webview {

enum class Navigation {
    Load,         // the view loads it
    OpenOutside,  // not loaded; handed to the system browser
    Refuse,       // not loaded at all
};

// A web address the system browser can be given: http:, https: or mailto:.
bool is_outside_address(std::string_view url);

// The Content-Security-Policy of the program's pages: frames hold only the
// program's own pages and their own documents; no object shows a document.
inline constexpr const char* kPageFramePolicy = "frame-src 'self'; object-src 'none'";

// A top-level navigation of a window whose own pages are of `own_origin`.
Navigation window_navigation(std::string_view own_origin, std::string_view url);

// A navigation of a frame inside the page of a window whose own pages are
// of `own_origin`: about:srcdoc, about:blank and the own pages load, nothing
// else does, and nothing is handed outside.
Navigation frame_navigation(std::string_view own_origin, std::string_view url);

// A navigation of a window's view that the backend cannot attribute to the
// window itself or to one of its frames (WebKitGTK asks the same question
// for both). kPageFramePolicy leaves a frame only its own documents and the
// program's pages, so its own documents load wherever they are asked for;
// every other address is the window's own navigation.
Navigation unattributed_navigation(std::string_view own_origin, std::string_view url);

// What a popup of a window may do with `url`: the address it is opened with,
// or one it is pointed at later. An empty popup (no address, about:blank)
// is held (Load); a web address is handed outside; the rest is refused.
Navigation popup_navigation(std::string_view url);

}  // namespace webview
