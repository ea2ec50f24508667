/*
 * Puts a dialog's message into a word-wrapped, left- and top-aligned label inside a scrolled
 * window. The scrolled window takes the label's natural size until it reaches a height cap, then
 * scrolls vertically. The cap is half the work-area height of the monitor showing the parent
 * window, else the primary monitor, else the first monitor, else 400 pixels.
 */
#include "scrolled_message.hpp"

namespace webview {

namespace {

// The height a dialog's message may take: half of the work area of the
// monitor that shows `parent` (or of the primary one).
int message_height_limit(GtkWindow* parent) {
    // Used when there is no display, no monitor, or an empty work area.
    constexpr int kFallback = 400;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return kFallback;
    GdkWindow* window = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(display, window)
                                 : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return kFallback;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // A work area 1080 pixels high gives a cap of 540.
    return area.height > 0 ? area.height / 2 : kFallback;
}

}  // namespace

void add_scrolled_message(GtkMessageDialog* dialog, const std::string& message, GtkWindow* parent) {
    constexpr int kMessageWidthChars = 70;
    GtkWidget* text = gtk_label_new(message.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(text), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(text), kMessageWidthChars);
    gtk_label_set_xalign(GTK_LABEL(text), 0.0F);
    gtk_label_set_yalign(GTK_LABEL(text), 0.0F);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(scroll);
    // Never scroll horizontally, so the label's 70-character wrap sets the width instead.
    gtk_scrolled_window_set_policy(scrolled, GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(scrolled, TRUE);
    // Without these, the scrolled window would request only its minimum size and even short
    // messages would appear squeezed.
    gtk_scrolled_window_set_propagate_natural_height(scrolled, TRUE);
    gtk_scrolled_window_set_max_content_height(scrolled, message_height_limit(parent));
    gtk_container_add(GTK_CONTAINER(scroll), text);
    // Packed with expand and fill into the dialog's message area, below the primary text.
    gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(dialog)), scroll, TRUE, TRUE, 0);
}

}  // namespace webview
