/*
 * Collects an application's platform, state objects, plug-ins and hooks in a heap-held Parts
 * record, then build() moves them into a new AppCore and initialises it. build is rvalue-qualified
 * because it empties the record. Application owns the core through a shared_ptr, while the
 * AppHandle it holds keeps only a weak reference. WindowBuilder forwards its config to
 * AppCore::create_window while the application is still alive.
 */
#include "webview/builder.hpp"

#include "app_core.hpp"

namespace webview {

struct Builder::Parts {
    std::unique_ptr<Platform> platform;
    // Kept as pairs in registration order. Duplicate types are not merged here but passed to
    // add_state one by one.
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states;
    std::vector<std::unique_ptr<Plugin>> plugins;
    SetupHook setup;
    InvokeHandler invoke_handler;
    OutsideOpener outside_opener;
    bool automation = false;
    // Left empty unless app_dirs() is called; build then derives the directories from the package
    // identifier.
    std::optional<AppDirs> dirs;
};

Builder::Builder(std::unique_ptr<Platform> platform) : parts_(std::make_unique<Parts>()) {
    parts_->platform = std::move(platform);
}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    parts_->plugins.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::manage_erased(std::type_index type, std::shared_ptr<void> state) {
    parts_->states.emplace_back(type, std::move(state));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    parts_->setup = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
    parts_->invoke_handler = std::move(handler);
    return *this;
}

Builder& Builder::outside_opener(OutsideOpener opener) {
    parts_->outside_opener = std::move(opener);
    return *this;
}

Builder& Builder::app_dirs(AppDirs dirs) {
    parts_->dirs = std::move(dirs);
    return *this;
}

Builder& Builder::automation(bool enabled) {
    parts_->automation = enabled;
    return *this;
}

Expected<Application> Builder::build(Context context) && {
    // Checked first, since the platform is moved into the core that everything else is attached
    // to.
    if (!parts_->platform) return Error{"no platform backend"};
    AppDirs dirs = parts_->dirs ? *parts_->dirs : app_dirs_for(context.package.identifier);
    auto core = std::make_shared<detail::AppCore>(std::move(context), std::move(dirs),
                                                  std::move(parts_->platform));
    // Everything is attached before initialize(), which starts the plug-ins in the order they were
    // pushed here.
    for (auto& [type, state] : parts_->states) core->add_state(type, std::move(state));
    for (auto& plugin : parts_->plugins) core->add_plugin(std::move(plugin));
    core->set_setup_hook(std::move(parts_->setup));
    core->set_invoke_handler(std::move(parts_->invoke_handler));
    core->set_outside_opener(std::move(parts_->outside_opener));
    // A non-empty Status is an error and becomes the Expected's error, so no Application is made.
    if (auto status = core->initialize(parts_->automation)) return *status;
    return Application(core);
}

Application::Application(std::shared_ptr<detail::AppCore> core)
    : core_(std::move(core)), handle_(core_) {}

int Application::run() {
    return core_->run();
}

WindowBuilder::WindowBuilder(AppHandle app, WindowConfig config)
    : app_(std::move(app)), config_(std::move(config)) {}

WindowBuilder& WindowBuilder::user_agent(std::string user_agent) {
    config_.user_agent = std::move(user_agent);
    return *this;
}

// The config is left untouched, so build can be called again. A missing user agent is passed as an
// empty string.
Status WindowBuilder::build() {
    auto core = app_.core();
    if (!core) return Error{"the application has ended"};
    return core->create_window(config_, config_.user_agent.value_or(""));
}

}  // namespace webview
