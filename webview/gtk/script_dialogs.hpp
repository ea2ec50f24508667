#pragma once
// The dialogs a page opens (alert, confirm, prompt) as the program's own:
// titled with the program's name, modal to the page's window, the page's
// message as their text.

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

namespace webview {

// What a dialog of one kind shows besides the page's message.
struct ScriptDialogLook {
    GtkMessageType type = GTK_MESSAGE_INFO;
    GtkButtonsType buttons = GTK_BUTTONS_OK;
    bool entry = false;  // a text field holding the page's default text

    friend bool operator==(const ScriptDialogLook&, const ScriptDialogLook&) = default;
};

// The look of a dialog of `kind`, or none when WebKit shows its own: under
// automation (a WebDriver session answers only WebKit's dialogs) and for a
// page's question before it is left.
std::optional<ScriptDialogLook> script_dialog_look(WebKitScriptDialogType kind, bool automated);

// Shows the dialogs of the pages in `view` as the program's own, titled
// `title`.
void own_script_dialogs(WebKitWebView* view, const std::string& title);

}  // namespace webview
