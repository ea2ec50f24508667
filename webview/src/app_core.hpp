#pragma once
// The application behind every AppHandle: plug-ins, state, the bridge.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "page_loads.hpp"
#include "webview/app_dirs.hpp"
#include "webview/builder.hpp"
#include "webview/context.hpp"
#include "webview/invocation.hpp"
#include "webview/permissions.hpp"
#include "webview/platform.hpp"
#include "webview/plugin.hpp"

namespace webview::detail {

class AppCore : public std::enable_shared_from_this<AppCore> {
  public:
    AppCore(Context context, AppDirs dirs, std::unique_ptr<Platform> platform);
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;
    ~AppCore();

    // Assembly, before initialize().
    void add_state(std::type_index type, std::shared_ptr<void> state);
    void add_plugin(std::unique_ptr<Plugin> plugin);
    void set_invoke_handler(InvokeHandler handler) { invoke_handler_ = std::move(handler); }
    void set_setup_hook(SetupHook hook) { setup_hook_ = std::move(hook); }
    void set_outside_opener(OutsideOpener opener) { outside_opener_ = std::move(opener); }

    // Creates the platform's loop and web runtime, then initialises the
    // plug-ins in registration order.
    Status initialize(bool automation);
    int run();
    // What runs once the event loop is ready: the windows marked for
    // automatic creation, then the setup hook. An error ends the loop with
    // status 101 after "Failed to setup app: {}" on standard error.
    void on_ready();

    // A page's message to the bridge; main thread.
    void on_page_message(const std::string& window_label, const std::string& message);
    // A window committed a new document at `url`; main thread.
    void on_page_committed(const std::string& window_label, const std::string& url);
    // A window's document ended with its web process; main thread.
    void on_page_ended(const std::string& window_label);
    // Routes one call: plug-in commands after the permission check, the rest
    // to the invoke handler. Main thread.
    void dispatch(Invocation inv);

    bool post(std::function<void()> fn);
    bool emit(const std::string* window_label, std::string_view event,
              const nlohmann::json& payload);
    // `json_text` must be JSON text; false (nothing sent) when it is not.
    bool emit_text(const std::string* window_label, std::string_view event, std::string json_text);
    bool send_channel(const std::string& window_label, std::uint64_t channel,
                      const std::string& page, const nlohmann::json& message);

    Status create_window(const WindowConfig& config, const std::string& user_agent);

    [[nodiscard]] std::shared_ptr<void> state_of(std::type_index type) const;
    [[nodiscard]] const Context& context() const { return context_; }
    [[nodiscard]] const AppDirs& dirs() const { return dirs_; }
    [[nodiscard]] Platform& platform() const { return *platform_; }
    // The bridge key of a window's page API (empty for an unknown window).
    [[nodiscard]] std::string bridge_key(const std::string& window_label) const;

    void exit(int code);
    Status restart();

  private:
    AppHandle handle() { return AppHandle(shared_from_this()); }
    bool post_event_script(const std::string* window_label, std::string script);
    // Runs a bridge script in the window's page when `allowed`; else logs
    // that `what` was dropped. Main thread.
    void deliver(const std::string& window_label, bool allowed, const std::string& script,
                 const std::string& what);
    // Runs a bridge script in the window's page, only if that page is of the
    // window's own origin. Main thread.
    void run_in_page(const std::string& window_label, const std::string& script);
    Responder responder_for(const std::string& window_label, std::uint64_t id,
                            const std::string& page, const std::string& command,
                            std::uint64_t load);

    Context context_;
    AppDirs dirs_;
    std::unique_ptr<Platform> platform_;
    PermissionCheck permissions_;
    std::filesystem::path executable_;
    std::string plugin_scripts_;
    std::map<std::string, std::string> bridge_keys_;  // by window label; main thread
    PageLoads loads_;                                 // main thread

    std::map<std::type_index, std::shared_ptr<void>> states_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    InvokeHandler invoke_handler_;
    SetupHook setup_hook_;
    OutsideOpener outside_opener_;

    std::mutex alive_mutex_;
    bool alive_ = true;
};

}  // namespace webview::detail
