#pragma once
// Assembling and running an application.

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "webview/app_handle.hpp"
#include "webview/context.hpp"
#include "webview/error.hpp"
#include "webview/invocation.hpp"
#include "webview/platform.hpp"
#include "webview/plugin.hpp"

namespace webview {

// Called once when the event loop is ready, after the windows marked for
// automatic creation exist. An error ends the program with
// "Failed to setup app: {}".
using SetupHook = std::function<Status(const AppHandle&)>;

// Opens a web address in the system browser: where a window's page leads
// to an address of another origin, and where a page opens a popup (the
// contract is in src/navigation_policy.hpp). Called on the main thread; must
// not wait for the browser.
using OutsideOpener = std::function<void(const std::string& url)>;

class Application {
  public:
    explicit Application(std::shared_ptr<detail::AppCore> core);
    // Runs the event loop on the calling (main) thread until it ends; then
    // answers the exit code. Creates the configured windows marked `create`,
    // then calls the setup hook.
    int run();
    [[nodiscard]] const AppHandle& handle() const { return handle_; }

  private:
    std::shared_ptr<detail::AppCore> core_;
    AppHandle handle_;
};

class Builder {
  public:
    explicit Builder(std::unique_ptr<Platform> platform);
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    ~Builder();

    // A builder on the platform's default backend (GTK/WebKitGTK on Linux).
    // Defined by the backend library that is linked in.
    static Builder with_default_platform();

    // Plug-ins are initialised in registration order, after the runtime's core
    // plug-ins (app, event, window, path, menu, ...).
    Builder& plugin(std::unique_ptr<Plugin> plugin);

    // Registers `state` so that AppHandle::state<T>() finds it.
    template <class T>
    Builder& manage(std::shared_ptr<T> state) {
        return manage_erased(std::type_index(typeid(T)), std::move(state));
    }

    Builder& setup(SetupHook hook);

    // The handler of every command whose name does not start with "plugin:".
    // Without one, such commands are rejected.
    Builder& invoke_handler(InvokeHandler handler);

    // How addresses that the windows do not show themselves are opened.
    // Without one they are only logged.
    Builder& outside_opener(OutsideOpener opener);

    // Uses these per-user directories instead of the ones derived from the
    // identifier and the environment (tests).
    Builder& app_dirs(AppDirs dirs);

    // Turns on the web view's automation (WebDriver) support for this run.
    Builder& automation(bool enabled);

    // Creates the event loop and web runtime on the calling (main) thread,
    // registers the core plug-ins, then initialises the registered plug-ins.
    Expected<Application> build(Context context) &&;

  private:
    Builder& manage_erased(std::type_index type, std::shared_ptr<void> state);

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Creates the window of `config` with its web view; main thread (setup
// hook). Follows the configuration; the user agent may be replaced.
class WindowBuilder {
  public:
    WindowBuilder(AppHandle app, WindowConfig config);
    WindowBuilder& user_agent(std::string user_agent);
    Status build();

  private:
    AppHandle app_;
    WindowConfig config_;
};

}  // namespace webview
