/*
 * Runs the application core: it holds the context, folders and platform, puts plug-ins in order
 * and wires platform callbacks through weak pointers, then starts the event loop, whose ready
 * callback creates the configured windows and runs the setup hook. Each page message is parsed and
 * checked against the window's bridge key. It is recorded with loads_ and sent either to a plug-in
 * or to the app's invoke handler. Answers, events and channel messages are queued with post and
 * run in a page only if loads_ says the window still shows the right document. post refuses new
 * work once run has returned.
 */
#include "app_core.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "asset_server.hpp"
#include "bridge.hpp"
#include "log.hpp"
#include "webview/plugins.hpp"
#include "webview/private_dirs.hpp"

// Passed to posix_spawn so that a restarted process inherits this process's environment.
extern char** environ;  // NOLINT: POSIX

namespace webview::detail {

namespace {

std::string window_url(const Context& context, const std::string& url) {
    if (url.find("://") != std::string::npos) return url;
    std::string path = url;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    if (context.dev_url) {
        std::string base = *context.dev_url;
        while (!base.empty() && base.back() == '/') base.pop_back();
        return base + "/" + path;
    }
    return std::string(kAssetOrigin) + "/" + path;
}

// /proc/self/cmdline holds each argument followed by a NUL, so "app\0--x\0" gives {"app", "--x"}.
// Text after the last NUL is never pushed. An unreadable file gives an empty vector.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all;
    char chunk[4096];
    // The comma operator reads first, then tests gcount. A short final read still appends its
    // bytes, and the failbit it sets ends the loop at the check below.
    while (in.read(chunk, sizeof chunk), in.gcount() > 0) {
        all.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (!in) break;
    }
    std::vector<std::string> args;
    std::string current;
    for (char c : all) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return args;
}

// Runs a handler; an exception that escapes it becomes the call's
// rejection (when it has not been answered yet).
template <class Fn>
void guarded(Responder responder, Fn&& fn) {
    // Only exceptions derived from std::exception are caught here; any other exception leaves this
    // function.
    try {
        fn();
    } catch (const std::exception& e) {
        bridge_log()->error("command handler failed: {}", e.what());
        responder.reject(e.what());
    }
}

}  // namespace

// On failure read_symlink sets ec and returns an empty path, so executable_ stays empty; restart
// then falls back to the first argument.
AppCore::AppCore(Context context, AppDirs dirs, std::unique_ptr<Platform> platform)
    : context_(std::move(context)),
      dirs_(std::move(dirs)),
      platform_(std::move(platform)),
      permissions_(context_.capabilities) {
    std::error_code ec;
    executable_ = std::filesystem::read_symlink("/proc/self/exe", ec);
}

AppCore::~AppCore() = default;

// A second state of the same type replaces the first.
void AppCore::add_state(std::type_index type, std::shared_ptr<void> state) {
    states_[type] = std::move(state);
}

void AppCore::add_plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
}

// Gives nullptr when no state of that type was added.
std::shared_ptr<void> AppCore::state_of(std::type_index type) const {
    const auto it = states_.find(type);
    return it == states_.end() ? nullptr : it->second;
}

Status AppCore::initialize(bool automation) {
    // The runtime's own plug-ins come first, then the registered ones in
    // their order.
    auto registered = std::move(plugins_);
    // registered was moved out first, so the core plug-ins are placed ahead of the registered
    // ones.
    plugins_ = core_plugins();
    for (auto& plugin : registered) plugins_.push_back(std::move(plugin));

    // Page scripts are gathered only with global_api. create_window appends them to every window's
    // startup script, so windows created later get the same scripts.
    if (context_.global_api) {
        for (const auto& plugin : plugins_) plugin_scripts_ += plugin->page_script();
    }

    PlatformHooks hooks;
    // Each hook captures only a weak pointer, so a callback arriving after the core is gone does
    // nothing. weak_from_this is empty unless a shared_ptr owns this object.
    std::weak_ptr<AppCore> weak = weak_from_this();
    hooks.on_message = [weak](const std::string& label, const std::string& message) {
        if (auto core = weak.lock()) core->on_page_message(label, message);
    };
    hooks.on_page_committed = [weak](const std::string& label, const std::string& url) {
        if (auto core = weak.lock()) core->on_page_committed(label, url);
    };
    hooks.on_page_ended = [weak](const std::string& label) {
        if (auto core = weak.lock()) core->on_page_ended(label);
    };
    hooks.open_outside = [weak](const std::string& url) {
        auto core = weak.lock();
        if (core && core->outside_opener_) {
            core->outside_opener_(url);
        } else {
            runtime_log()->warn("no way to open an address outside the program: {}", url);
        }
    };
    // Gives an empty AssetResponse once the core is gone.
    hooks.serve_asset = [weak](std::string_view path) {
        if (auto core = weak.lock()) return serve_asset(core->context_.assets, path);
        return AssetResponse{};
    };
    // Saved sign-ins live below these folders: no other user may read them.
    for (const auto& warning : make_private_dirs(dirs_)) runtime_log()->warn("{}", warning);
    hooks.webview_data_dir = dirs_.webview_data().string();
    hooks.automation = automation;
    hooks.product_name = context_.package.product_name;
    if (auto status = platform_->initialize(std::move(hooks))) return status;

    for (const auto& plugin : plugins_) {
        // A plug-in with no settings entry receives a null JSON value.
        const auto settings = context_.plugins.contains(plugin->name())
                                  ? context_.plugins.at(plugin->name())
                                  : nlohmann::json();
        // The first plug-in that fails stops start-up; the plug-ins after it are never
        // initialized.
        if (auto status = plugin->initialize(handle(), settings)) {
            return Error{"plugin " + plugin->name() + " failed to initialize: " + status->message};
        }
    }
    return std::nullopt;
}

int AppCore::run() {
    // Blocks until the platform loop ends. Afterwards alive_ is cleared under the mutex, so later
    // post calls from other threads return false instead of queuing work.
    const int code = platform_->run([this] { on_ready(); });
    std::lock_guard lock(alive_mutex_);
    alive_ = false;
    return code;
}

void AppCore::on_ready() {
    for (const auto& window : context_.windows) {
        // Windows marked not to be created at start are skipped. The first window that fails quits
        // with 101 and skips both the remaining windows and the setup hook.
        if (!window.create) continue;
        if (auto status = create_window(window, window.user_agent.value_or(""))) {
            std::fprintf(stderr, "Failed to setup app: %s\n", status->message.c_str());
            platform_->quit(101);
            return;
        }
    }
    if (setup_hook_) {
        if (auto status = setup_hook_(handle())) {
            std::fprintf(stderr, "Failed to setup app: %s\n", status->message.c_str());
            platform_->quit(101);
        }
    }
}

// The answer goes only into the page load that made the call: a window
// that has since shown another document (another site, or our pages loaded
// again) gets nothing.
Responder AppCore::responder_for(const std::string& window_label, std::uint64_t id,
                                 const std::string& page, const std::string& command,
                                 std::uint64_t load) {
    std::weak_ptr<AppCore> weak = weak_from_this();
    return Responder(
        [weak, window_label, id, page, command, load](Answer answer) {
            auto core = weak.lock();
            if (!core) return;
            // The answer script is built at once in the answering thread, and only its delivery is
            // queued. The load number captured when the call arrived decides whether the page may
            // still receive it.
            core->post(
                [weak, window_label, command, load, script = answer_script(id, page, answer)] {
                    if (auto c = weak.lock()) {
                        c->deliver(window_label, c->loads_.may_answer(window_label, load), script,
                                   "answer to " + command);
                    }
                });
        },
        command);
}

void AppCore::on_page_message(const std::string& window_label, const std::string& message) {
    auto call = parse_bridge_call(message);
    if (!call) {
        bridge_log()->warn("page message from window {} ignored: {}", window_label,
                           call.error().message);
        return;
    }
    // A window with no stored key (its creation failed) has every message ignored.
    const auto key = bridge_keys_.find(window_label);
    if (key == bridge_keys_.end() || call->key != key->second) {
        bridge_log()->warn("page message from window {} without the window's bridge key ignored",
                           window_label);
        return;
    }
    bridge_log()->debug("call {} from window {}", call->command, window_label);
    // The load is recorded before the arguments are checked, so even the refusal below passes
    // through the same page check.
    const std::uint64_t load = loads_.call_made(window_label, call->page);
    Responder responder = responder_for(window_label, call->id, call->page, call->command, load);
    if (call->args_error) {
        bridge_log()->warn("call {} from window {} refused: its arguments are not an object",
                           call->command, window_label);
        responder.reject(*call->args_error);
        return;
    }
    dispatch(Invocation{std::move(call->command), std::move(call->args), window_label, handle(),
                        std::move(responder)});
}

void AppCore::deliver(const std::string& window_label, bool allowed, const std::string& script,
                      const std::string& what) {
    if (!allowed) {
        bridge_log()->info("{} dropped: window {} no longer shows the page it is meant for", what,
                           window_label);
        return;
    }
    run_in_page(window_label, script);
}

// Every script is wrapped with the window's current origin from loads_ before evaluation.
void AppCore::run_in_page(const std::string& window_label, const std::string& script) {
    platform_->evaluate_script(window_label,
                               origin_guarded_script(loads_.origin(window_label), script));
}

void AppCore::on_page_committed(const std::string& window_label, const std::string& url) {
    loads_.committed(window_label, url);
    runtime_log()->debug("window {}: new document {}", window_label, url);
}

void AppCore::on_page_ended(const std::string& window_label) {
    loads_.ended(window_label);
}

void AppCore::dispatch(Invocation inv) {
    PluginCommand target;
    // Commands that parse as plug-in commands pass the permission check first. The first plug-in
    // whose name matches then handles the command.
    if (parse_plugin_command(inv.command, target)) {
        if (auto refused = permissions_.check(inv.command, inv.window_label)) {
            bridge_log()->warn("refused {} from window {}", inv.command, inv.window_label);
            inv.responder.reject(refused->message);
            return;
        }
        for (const auto& plugin : plugins_) {
            if (plugin->name() == target.plugin) {
                // guarded receives its own Responder, built from inv.responder before the lambda
                // moves inv, so it can still reject.
                guarded(inv.responder, [&] { plugin->invoke(target.command, std::move(inv)); });
                return;
            }
        }
        inv.responder.reject("plugin " + target.plugin + " not found");
        return;
    }
    // Names starting with "plugin:" that failed to parse are refused rather than handed to the
    // app's handler.
    if (inv.command.starts_with("plugin:")) {
        inv.responder.reject("invalid plugin command " + inv.command);
        return;
    }
    if (!invoke_handler_) {
        inv.responder.reject("Command " + inv.command + " not found");
        return;
    }
    guarded(inv.responder, [&] { invoke_handler_(std::move(inv)); });
}

// Returns false after run has ended; true means only that the task was queued.
bool AppCore::post(std::function<void()> fn) {
    std::lock_guard lock(alive_mutex_);
    if (!alive_) return false;
    platform_->post(std::move(fn));
    return true;
}

bool AppCore::emit(const std::string* window_label, std::string_view event,
                   const nlohmann::json& payload) {
    return post_event_script(window_label, event_script(event, payload));
}

bool AppCore::emit_text(const std::string* window_label, std::string_view event,
                        std::string json_text) {
    // Text that is not valid JSON is not sent, and the call returns false.
    if (!nlohmann::json::accept(json_text)) {
        bridge_log()->warn("event {} not sent: its payload is not JSON", event);
        return false;
    }
    return post_event_script(window_label, event_text_script(event, json_text));
}

// A null window_label means every window. The label is copied because the pointer may not outlive
// this call. The window list is read when the task runs, and windows showing no page of ours are
// skipped.
bool AppCore::post_event_script(const std::string* window_label, std::string script) {
    std::weak_ptr<AppCore> weak = weak_from_this();
    std::optional<std::string> only;
    if (window_label != nullptr) only = *window_label;
    return post([weak, only, script = std::move(script)] {
        auto core = weak.lock();
        if (!core) return;
        for (const auto& label : core->platform_->window_labels()) {
            if (only && *only != label) continue;
            if (!core->loads_.may_emit(label)) {
                bridge_log()->debug("event not sent to window {}: it shows no page of ours", label);
                continue;
            }
            core->run_in_page(label, script);
        }
    });
}

bool AppCore::send_channel(const std::string& window_label, std::uint64_t channel,
                           const std::string& page, const nlohmann::json& message) {
    std::weak_ptr<AppCore> weak = weak_from_this();
    // The message is run only if loads_ still allows the channel for that page in that window.
    return post([weak, window_label, page, script = channel_script(channel, page, message)] {
        if (auto core = weak.lock()) {
            core->deliver(window_label, core->loads_.may_send_channel(window_label, page), script,
                          "channel message");
        }
    });
}

Status AppCore::create_window(const WindowConfig& config, const std::string& user_agent) {
    // Labels must be unique; a duplicate is refused before anything is registered.
    for (const auto& label : platform_->window_labels()) {
        if (label == config.label)
            return Error{"a window with label `" + config.label + "` already exists"};
    }
    // Each window gets a fresh key. page_api_script puts it into the page, and on_page_message
    // compares incoming calls with it.
    const std::string key = new_bridge_key();
    WindowSpec request{config, window_url(context_, config.url), user_agent,
                       page_api_script(key) + plugin_scripts_};
    runtime_log()->info("creating window {} at {}", config.label, request.url);
    // The load entry is registered before the platform call and removed again if the call fails.
    loads_.open(config.label, request.url);
    if (auto status = platform_->create_window(request)) {
        loads_.close(config.label);
        return status;
    }
    // The key is stored only after success, so messages from a failed window are ignored.
    bridge_keys_[config.label] = key;
    return std::nullopt;
}

// An unknown window gives an empty string.
std::string AppCore::bridge_key(const std::string& window_label) const {
    const auto it = bridge_keys_.find(window_label);
    return it == bridge_keys_.end() ? std::string() : it->second;
}

void AppCore::exit(int code) {
    std::weak_ptr<AppCore> weak = weak_from_this();
    // Quitting is queued on the loop. If the loop has already ended, post refuses it and nothing
    // happens.
    post([weak, code] {
        if (auto core = weak.lock()) core->platform_->quit(code);
    });
}

Status AppCore::restart() {
    std::vector<std::string> args = own_arguments();
    if (args.empty()) args.push_back(executable_.string());
    std::vector<char*> argv;
    // posix_spawn needs non-const char pointers; they point into args, which stays alive through
    // the call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument is used only when the /proc/self/exe
    // link could not be read.
    const std::string program = executable_.empty() ? args.front() : executable_.string();
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        runtime_log()->error("restart failed: could not start {}: {}", program, std::strerror(rc));
        return Error{"could not restart " + program + ": " + std::strerror(rc)};
    }
    // The new process is started before this one is asked to quit. Since exit only queues the
    // quit, this returns success first.
    exit(0);
    return std::nullopt;
}

}  // namespace webview::detail
