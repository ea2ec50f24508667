#pragma once
// A dialog's message in an area of its own: wrapped, and scrolling once it is
// taller than half of the screen, so that the dialog's title and buttons stay
// on the screen however long the message is.

#include <gtk/gtk.h>

#include <string>

namespace webview {

// Adds `message` below the primary text of `dialog`; `parent` (may be null)
// tells which monitor's height counts.
void add_scrolled_message(GtkMessageDialog* dialog, const std::string& message, GtkWindow* parent);

}  // namespace webview
