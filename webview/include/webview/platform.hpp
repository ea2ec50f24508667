#pragma once
// The backend interface: what a windowing/web-view toolkit provides to the
// runtime. The GTK/WebKitGTK backend implements it; tests use a headless
// one. No toolkit types appear here.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "webview/app_dirs.hpp"
#include "webview/context.hpp"
#include "webview/error.hpp"

namespace webview {

// The URL scheme of the embedded pages: vaskor://localhost/index.html.
inline constexpr const char* kAssetScheme = "vaskor";
inline constexpr const char* kAssetOrigin = "vaskor://localhost";

struct AssetResponse {
    int status = 404;
    std::string content_type;
    std::span<const unsigned char> body;
};

// Everything the runtime hands a backend when the application is built.
struct PlatformHooks {
    // A page posted `message` (a JSON text) to the bridge; main thread.
    std::function<void(const std::string& window_label, const std::string& message)> on_message;
    // A window committed a new document (a page load, not a move inside
    // the page) at `url`; main thread. The bridge delivers nothing of an
    // earlier load into it.
    std::function<void(const std::string& window_label, const std::string& url)> on_page_committed;
    // A window's document ended with its web process (it crashed, or was
    // ended); main thread. Nothing of it is delivered into the window from
    // now on: the next document is a new page load.
    std::function<void(const std::string& window_label)> on_page_ended;
    // Hands a web address to the system browser (an address a window may
    // not show itself; see navigation_policy.hpp); main thread.
    std::function<void(const std::string& url)> open_outside;
    // Answers a request for an embedded page path such as "/index.html".
    std::function<AssetResponse(std::string_view path)> serve_asset;
    // The program's name, as its main window's title shows it: the title of
    // the dialogs its pages open (alert, confirm, prompt).
    std::string product_name;
    // The web view's own data folder.
    std::string webview_data_dir;
    // Turn on the web view's automation (WebDriver) support.
    bool automation = false;
};

// A window to create, with everything resolved.
struct WindowSpec {
    WindowConfig config;
    std::string url;  // absolute
    std::string user_agent;
    // Script run in the window's top-level page at document start, before
    // the page's own scripts (the page API; it holds the window's bridge key).
    std::string init_script;
};

struct Position {
    double x = 0;
    double y = 0;
};
struct Size {
    double width = 0;
    double height = 0;
};

struct MonitorInfo {
    std::string name;
    Position position;
    Size size;
    double scale_factor = 1;
};

struct WindowState {
    std::string title;
    std::string theme;  // "light" or "dark"
    double scale_factor = 1;
    Position inner_position;
    Position outer_position;
    Size inner_size;
    Size outer_size;
    bool fullscreen = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool decorated = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool visible = true;
    bool enabled = true;
    bool always_on_top = false;
};

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct OpenDialogOptions {
    std::string title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
    bool directory = false;
    bool multiple = false;
};

struct SaveDialogOptions {
    std::string title;
    std::vector<FileFilter> filters;
    std::optional<std::string> default_path;
};

enum class MessageKind { Info, Warning, Error };

struct MessageDialogOptions {
    std::string title;
    std::string message;
    MessageKind kind = MessageKind::Info;
    // Button labels, first is the affirmative one; one or two.
    std::vector<std::string> buttons;
};

struct MenuItemSpec {
    std::string id;
    std::string text;
    bool enabled = true;
    bool separator = false;
    std::optional<bool> checked;  // a check item when set
    std::vector<MenuItemSpec> submenu;
};

class Platform {
  public:
    virtual ~Platform() = default;

    // Creates the event loop and the web runtime; main thread, once.
    virtual Status initialize(PlatformHooks hooks) = 0;
    // Runs the event loop; calls `on_ready` once it runs. Returns the exit code
    // when the loop ends (after quit() or when the last window closed).
    virtual int run(std::function<void()> on_ready) = 0;
    // Runs `fn` on the main thread soon. Callable from any thread.
    virtual void post(std::function<void()> fn) = 0;
    // Ends the event loop with `code`.
    virtual void quit(int code) = 0;

    virtual Status create_window(const WindowSpec& request) = 0;
    [[nodiscard]] virtual std::vector<std::string> window_labels() const = 0;
    // Runs a script in the window's page; false when there is no such window.
    virtual bool evaluate_script(std::string_view label, const std::string& script) = 0;

    [[nodiscard]] virtual std::optional<WindowState> window_state(std::string_view label) const = 0;
    virtual Status set_title(std::string_view label, const std::string& title) = 0;
    virtual Status toggle_maximize(std::string_view label) = 0;
    [[nodiscard]] virtual std::vector<MonitorInfo> monitors() const = 0;
    [[nodiscard]] virtual std::optional<MonitorInfo> current_monitor(
        std::string_view label) const = 0;
    [[nodiscard]] virtual Position cursor_position() const = 0;

    // Dialogs are modal to the window and answer through the callback on the
    // main thread.
    virtual void open_dialog(std::string_view label, const OpenDialogOptions& options,
                             std::function<void(std::vector<std::string>)> done) = 0;
    virtual void save_dialog(std::string_view label, const SaveDialogOptions& options,
                             std::function<void(std::optional<std::string>)> done) = 0;
    // `done` gets the index of the chosen button, or -1 when closed otherwise.
    virtual void message_dialog(std::string_view label, const MessageDialogOptions& options,
                                std::function<void(int)> done) = 0;
    // Shows a pop-up menu at `at` (window coordinates) or at the pointer;
    // `done` gets the id of the chosen item, or none.
    virtual void popup_menu(std::string_view label, const std::vector<MenuItemSpec>& items,
                            std::optional<Position> at,
                            std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace webview
