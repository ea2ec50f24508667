// What each kind of page dialog shows when the program shows it, and which
// ones it leaves to WebKit.

#include "script_dialogs.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace webview {
namespace {

struct Case {
    const char* what;
    WebKitScriptDialogType kind;
    bool automated;
    std::optional<ScriptDialogLook> look;
};

TEST(ScriptDialogs, EachKindGetsItsButtonsAndAutomationKeepsWebKitsOwn) {
    const Case cases[] = {
        {"alert", WEBKIT_SCRIPT_DIALOG_ALERT, false,
         ScriptDialogLook{GTK_MESSAGE_INFO, GTK_BUTTONS_OK, false}},
        {"confirm", WEBKIT_SCRIPT_DIALOG_CONFIRM, false,
         ScriptDialogLook{GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, false}},
        {"prompt", WEBKIT_SCRIPT_DIALOG_PROMPT, false,
         ScriptDialogLook{GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, true}},
        {"question before leaving", WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM, false,
         std::nullopt},
        // A WebDriver session accepts and dismisses WebKit's dialogs only.
        {"alert under automation", WEBKIT_SCRIPT_DIALOG_ALERT, true, std::nullopt},
        {"confirm under automation", WEBKIT_SCRIPT_DIALOG_CONFIRM, true, std::nullopt},
        {"prompt under automation", WEBKIT_SCRIPT_DIALOG_PROMPT, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script_dialog_look(c.kind, c.automated), c.look) << c.what;
    }
}

}  // namespace
}  // namespace webview
