// A page's alert, confirm and prompt in a real web view on a display of the
// test's own (Xvfb): the program's dialog stands over the page's window,
// titled with the program's name and modal; its answer reaches the page.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "script_dialogs.hpp"

// GTK and WebKit keep allocations of their own until the process ends.
extern "C" const char* __asan_default_options() {  // NOLINT(readability-identifier-naming)
    return "detect_leaks=0";
}

namespace webview {
namespace {

constexpr const char* kTitle = "Vaskor Client";

class ScriptDialogsOnDisplay : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::array<const gchar*, 6> argv{"Xvfb",      "-displayfd", "1",
                                               "-nolisten", "tcp",        nullptr};
        gint out = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv.data()), nullptr,
                                             G_SPAWN_SEARCH_PATH, nullptr, nullptr, &xvfb_, nullptr,
                                             &out, nullptr, &error))
            << (error != nullptr ? error->message : "");
        std::string display = ":";
        char c = 0;
        while (read(out, &c, 1) == 1 && c != '\n') display += c;
        close(out);
        ASSERT_GT(display.size(), 1U) << "Xvfb told no display";
        setenv("DISPLAY", display.c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    }

    static void TearDownTestSuite() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
    }

    void SetUp() override {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 640, 480);
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        own_script_dialogs(view_, kTitle);
        gtk_widget_show_all(window_);
    }

    void TearDown() override { gtk_widget_destroy(window_); }

    // Runs the main loop until `done` holds (a slow machine gets long).
    static bool until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            g_main_context_iteration(nullptr, FALSE);
            g_usleep(1000);
        }
        return true;
    }

    // Loads page `n`, which runs `script` and puts what it answers in its
    // title (as JSON).
    void open(int n, const std::string& script) {
        const std::string page = "<script>setTimeout(() => { document.title = 'answer " +
                                 std::to_string(n) + ": ' + JSON.stringify(" + script +
                                 "); }, 0);</script>";
        webkit_web_view_load_html(view_, page.c_str(), "http://localhost/");
    }

    // A visible window other than the page's.
    GtkWindow* shown_beside() const {
        GtkWindow* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* w = all; w != nullptr; w = w->next) {
            auto* top = GTK_WINDOW(w->data);
            if (top != GTK_WINDOW(window_) && gtk_widget_get_visible(GTK_WIDGET(top))) found = top;
        }
        g_list_free(all);
        return found;
    }

    GtkWindow* dialog() const {
        until([&] { return shown_beside() != nullptr; });
        return shown_beside();
    }

    // What page `n` answered.
    std::string answer(int n) const {
        const std::string prefix = "answer " + std::to_string(n) + ": ";
        std::string seen;
        until([&] {
            const char* title = webkit_web_view_get_title(view_);
            seen = title == nullptr ? "" : title;
            return seen.rfind(prefix, 0) == 0;
        });
        return seen.rfind(prefix, 0) == 0 ? seen.substr(prefix.size()) : "no answer: " + seen;
    }

    static GPid xvfb_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
};

GPid ScriptDialogsOnDisplay::xvfb_ = 0;

struct Case {
    const char* script;
    // What the dialog's text field holds first (none without one).
    const char* field;
    // What is typed over it (the user's text), then the button pressed.
    const char* typed;
    GtkResponseType response;
    const char* answer;
};

TEST_F(ScriptDialogsOnDisplay, TheProgramsDialogAsksAndThePageGetsTheAnswer) {
    const Case cases[] = {
        {"alert('Done.')", nullptr, nullptr, GTK_RESPONSE_OK, "undefined"},
        {"confirm('Stop it?')", nullptr, nullptr, GTK_RESPONSE_OK, "true"},
        {"confirm('Stop it?')", nullptr, nullptr, GTK_RESPONSE_CANCEL, "false"},
        {"confirm('Stop it?')", nullptr, nullptr, GTK_RESPONSE_DELETE_EVENT, "false"},
        {"prompt('Name?', 'abc')", "abc", "Zoë", GTK_RESPONSE_OK, R"("Zoë")"},
        {"prompt('Name?', 'abc')", "abc", nullptr, GTK_RESPONSE_OK, R"("abc")"},
        {"prompt('Name?')", "", nullptr, GTK_RESPONSE_OK, R"("")"},
        {"prompt('Name?', 'abc')", "abc", "Zoë", GTK_RESPONSE_CANCEL, "null"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " answered " + std::to_string(c.response));
        open(++n, c.script);
        GtkWindow* shown = dialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_STREQ(gtk_window_get_title(shown), kTitle);
        EXPECT_EQ(gtk_window_get_transient_for(shown), GTK_WINDOW(window_));
        EXPECT_TRUE(gtk_window_get_modal(shown));
        // A prompt's text field has the focus, its text ready to be typed over.
        GtkWidget* focus = gtk_window_get_focus(shown);
        if (c.field != nullptr) {
            ASSERT_TRUE(focus != nullptr && GTK_IS_ENTRY(focus));
            EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(focus)), c.field);
            if (c.typed != nullptr) gtk_entry_set_text(GTK_ENTRY(focus), c.typed);
        } else {
            EXPECT_FALSE(focus != nullptr && GTK_IS_ENTRY(focus));
        }
        gtk_dialog_response(GTK_DIALOG(shown), c.response);
        EXPECT_EQ(shown_beside(), nullptr);
        EXPECT_EQ(answer(n), c.answer);
    }
}

}  // namespace
}  // namespace webview
