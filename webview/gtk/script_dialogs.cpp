#include "script_dialogs.hpp"

#include "scrolled_message.hpp"

namespace webview {

std::optional<ScriptDialogLook> script_dialog_look(WebKitScriptDialogType kind, bool automated) {
    if (automated) return std::nullopt;
    switch (kind) {
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            return ScriptDialogLook{GTK_MESSAGE_INFO, GTK_BUTTONS_OK, false};
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            return ScriptDialogLook{GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, false};
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            return ScriptDialogLook{GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, true};
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            break;
    }
    return std::nullopt;
}

namespace {

// One open dialog: the page's request, held (and the page waiting) until
// the dialog is gone.
struct OpenDialog {
    WebKitScriptDialog* request;
    GtkEntry* entry;  // a prompt's text field, else null
};

// OK confirms, and hands back a prompt's text; every other answer (Cancel,
// Escape, closing the dialog) leaves the request as it came: not confirmed,
// no text.
void answer(GtkDialog* dialog, gint response, gpointer data) {
    const auto* open = static_cast<OpenDialog*>(data);
    if (response == GTK_RESPONSE_OK) {
        if (open->entry != nullptr) {
            webkit_script_dialog_prompt_set_text(open->request, gtk_entry_get_text(open->entry));
        } else if (webkit_script_dialog_get_dialog_type(open->request) ==
                   WEBKIT_SCRIPT_DIALOG_CONFIRM) {
            webkit_script_dialog_confirm_set_confirmed(open->request, TRUE);
        }
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// The dialog is gone (answered, or destroyed with its window): the page goes
// on.
void release(GtkWidget*, gpointer data) {
    auto* open = static_cast<OpenDialog*>(data);
    webkit_script_dialog_close(open->request);
    webkit_script_dialog_unref(open->request);
    delete open;
}

gboolean show(WebKitWebView* view, WebKitScriptDialog* request, gpointer data) {
    const auto look = script_dialog_look(webkit_script_dialog_get_dialog_type(request),
                                         webkit_web_view_is_controlled_by_automation(view) != 0);
    if (!look) return FALSE;
    const auto* title = static_cast<const std::string*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), look->type,
        look->buttons, nullptr);
    gtk_window_set_title(GTK_WINDOW(dialog), title->c_str());
    const char* message = webkit_script_dialog_get_message(request);
    add_scrolled_message(GTK_MESSAGE_DIALOG(dialog), message == nullptr ? "" : message, parent);
    GtkEntry* entry = nullptr;
    if (look->entry) {
        entry = GTK_ENTRY(gtk_entry_new());
        const char* text = webkit_script_dialog_prompt_get_default_text(request);
        gtk_entry_set_text(entry, text == nullptr ? "" : text);
        gtk_entry_set_activates_default(entry, TRUE);
        gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
                           GTK_WIDGET(entry), FALSE, FALSE, 0);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    auto* open = new OpenDialog{webkit_script_dialog_ref(request), entry};
    g_signal_connect(dialog, "response", G_CALLBACK(&answer), open);
    g_signal_connect(dialog, "destroy", G_CALLBACK(&release), open);
    gtk_widget_show_all(dialog);
    // A prompt's text is ready to be typed over.
    if (entry != nullptr) gtk_widget_grab_focus(GTK_WIDGET(entry));
    gtk_window_present(GTK_WINDOW(dialog));
    return TRUE;
}

}  // namespace

void own_script_dialogs(WebKitWebView* view, const std::string& title) {
    g_signal_connect_data(
        view, "script-dialog", G_CALLBACK(&show), new std::string(title),
        +[](gpointer d, GClosure*) { delete static_cast<std::string*>(d); }, GConnectFlags{});
}

}  // namespace webview
