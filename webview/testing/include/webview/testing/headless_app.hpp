#pragma once
// A runtime without a display, for tests of commands and plug-ins: pages
// are simulated, posted work runs when the test pumps the main queue.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "webview/builder.hpp"
#include "webview/platform.hpp"

namespace webview::testing {

// One event or channel message delivered to a simulated page.
// `payload_text` is the payload as the page reads it: compact JSON text
// whose objects keep the member order they were delivered in.
struct PageEvent {
    std::string window_label;
    std::string event;
    nlohmann::json payload;
    std::string payload_text{};
};

// The answer a page received for one call; `value_text` as payload_text.
struct PageAnswer {
    bool ok = false;
    nlohmann::json value;
    std::string value_text{};
};

// Records what the runtime does; dialogs and menus answer with the values
// the test set beforehand.
class HeadlessPlatform : public Platform {
  public:
    struct Shared;  // state that the test keeps after the platform moved away

    HeadlessPlatform();
    [[nodiscard]] std::shared_ptr<Shared> shared() const { return shared_; }

    Status initialize(PlatformHooks hooks) override;
    int run(std::function<void()> on_ready) override;
    void post(std::function<void()> fn) override;
    void quit(int code) override;
    Status create_window(const WindowSpec& request) override;
    [[nodiscard]] std::vector<std::string> window_labels() const override;
    bool evaluate_script(std::string_view label, const std::string& script) override;
    [[nodiscard]] std::optional<WindowState> window_state(std::string_view label) const override;
    Status set_title(std::string_view label, const std::string& title) override;
    Status toggle_maximize(std::string_view label) override;
    [[nodiscard]] std::vector<MonitorInfo> monitors() const override;
    [[nodiscard]] std::optional<MonitorInfo> current_monitor(std::string_view label) const override;
    [[nodiscard]] Position cursor_position() const override;
    void open_dialog(std::string_view label, const OpenDialogOptions& options,
                     std::function<void(std::vector<std::string>)> done) override;
    void save_dialog(std::string_view label, const SaveDialogOptions& options,
                     std::function<void(std::optional<std::string>)> done) override;
    void message_dialog(std::string_view label, const MessageDialogOptions& options,
                        std::function<void(int)> done) override;
    void popup_menu(std::string_view label, const std::vector<MenuItemSpec>& items,
                    std::optional<Position> at,
                    std::function<void(std::optional<std::string>)> done) override;

  private:
    std::shared_ptr<Shared> shared_;
};

struct HeadlessPlatform::Shared {
    mutable std::mutex mutex;
    std::deque<std::function<void()>> queue;
    // hooks.on_message stands for the page API: it adds the window's bridge
    // key to a message that has none. raw_on_message is the runtime's own.
    PlatformHooks hooks;
    std::function<void(const std::string&, const std::string&)> raw_on_message;
    bool initialized = false;
    std::optional<int> quit_code;
    std::vector<WindowSpec> windows;
    std::map<std::string, WindowState> states;
    std::vector<std::string> scripts;  // every script run in any page
    std::vector<PageEvent> events;
    std::vector<std::pair<std::uint64_t, PageAnswer>> answers;
    std::map<std::uint64_t, std::vector<nlohmann::json>> channel_messages;
    // answers of the next dialogs and menus
    std::vector<std::string> open_answer;
    std::optional<std::string> save_answer;
    int message_answer = 0;
    std::optional<std::string> menu_answer;
    // what the dialogs and menus were asked to show
    std::vector<OpenDialogOptions> open_requests;
    std::vector<MessageDialogOptions> message_requests;
    std::vector<std::vector<MenuItemSpec>> menu_requests;
    // makes create_window fail for this label
    std::optional<std::string> fail_window;
};

// An application on the headless platform with one window, "main" by
// default, and pages simulated through the bridge's message format.
class HeadlessApp {
  public:
    // Builds (and readies, i.e. runs the setup hook of) an application.
    // `configure` adds plug-ins, state, handlers to the builder.
    // `prepare` sets up the platform (answers, failures) before the build.
    explicit HeadlessApp(Context context, const std::function<void(Builder&)>& configure = {},
                         std::optional<AppDirs> dirs = std::nullopt,
                         const std::function<void(HeadlessPlatform::Shared&)>& prepare = {});
    ~HeadlessApp();
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;

    [[nodiscard]] bool built() const { return app_.has_value(); }
    [[nodiscard]] const std::string& build_error() const { return build_error_; }
    [[nodiscard]] const AppHandle& handle() const { return app_->handle(); }
    [[nodiscard]] HeadlessPlatform::Shared& platform() { return *shared_; }

    // Posts a call from the page of `window_label`, as the page API would,
    // and pumps the main queue until it is answered or `timeout` passes.
    std::optional<PageAnswer> call(const std::string& command,
                                   const nlohmann::json& args = nlohmann::json::object(),
                                   const std::string& window_label = "main",
                                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The window shows a new document at `url` (a page load: our pages
    // again, or another site), as when its page navigates.
    void navigate(const std::string& url, const std::string& window_label = "main");

    // The bridge key of a window's page API; a page message must carry it
    // as "key".
    [[nodiscard]] std::string bridge_key(const std::string& window_label = "main") const;

    // Runs queued main-thread work; returns how many items ran.
    std::size_t pump();
    // Pumps until `done` holds or `timeout` passes.
    bool pump_until(const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The answers that pages received, by call id (each call answered once;
    // a repeated answer would show as a second entry).
    [[nodiscard]] std::vector<std::pair<std::uint64_t, PageAnswer>> answers() const;

  private:
    std::shared_ptr<HeadlessPlatform::Shared> shared_;
    std::optional<Application> app_;
    std::string build_error_;
    std::uint64_t next_id_ = 1;
};

}  // namespace webview::testing
