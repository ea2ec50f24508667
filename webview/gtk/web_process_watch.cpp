/*
 * Handles a web view's "web-process-terminated" signal. At each end it first runs the caller's
 * page_ended callback, then asks PageRestarts whether to load the page again. If so, it logs a
 * warning and reloads; if not, it logs an error and shows a modal error dialog. One heap-allocated
 * Watch per view holds the label, title, callback and restart record, and the signal's destroy
 * notify deletes it.
 */
#include "web_process_watch.hpp"

#include "log.hpp"
#include "page_restarts.hpp"

namespace webview {

const char* web_process_end_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "the web process crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "the web process exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "the web process was ended by the program";
    }
    // Reached for any reason value outside the three cases, since the switch has no default.
    return "the web process ended for an unknown reason";
}

namespace {

constexpr const char* kGivenUp = "The page stopped and the program must be restarted.";

struct Watch {
    std::string label;
    std::string title;
    std::function<void()> page_ended;
    PageRestarts restarts;
};

void close_message(GtkDialog* dialog, gint, gpointer) {
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void give_up(WebKitWebView* view, const Watch& watch) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // Null when the view is not yet inside a toplevel window; the dialog is then shown without a
    // parent.
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", kGivenUp);
    gtk_window_set_title(GTK_WINDOW(dialog), watch.title.c_str());
    // The dialog destroys itself on any response, including closing it, so nothing else keeps it.
    g_signal_connect(dialog, "response", G_CALLBACK(&close_message), nullptr);
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

void terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    // Runs before the reload so the ended page's state is cleared before the new document loads.
    watch->page_ended();
    const char* why = web_process_end_reason(reason);
    // A true answer from ended() leads to a reload; false means the page is given up.
    if (watch->restarts.ended(PageRestarts::Clock::now())) {
        runtime_log()->warn("window {}: the page's web process ended ({}); loading the page again",
                            watch->label, why);
        webkit_web_view_reload(view);
        return;
    }
    runtime_log()->error(
        "window {}: the page's web process ended ({}), {} times within a short time; the page "
        "is not loaded again",
        watch->label, why, watch->restarts.recent());
    give_up(view, *watch);
}

}  // namespace

void watch_web_process(WebKitWebView* view, const std::string& label, const std::string& title,
                       std::function<void()> page_ended) {
    // GLib calls the destroy notify when the handler is disconnected or the view is finalized,
    // which frees the Watch exactly once.
    g_signal_connect_data(
        view, "web-process-terminated", G_CALLBACK(&terminated),
        new Watch{label, title, std::move(page_ended), PageRestarts{}},
        +[](gpointer d, GClosure*) { delete static_cast<Watch*>(d); }, GConnectFlags{});
}

}  // namespace webview
