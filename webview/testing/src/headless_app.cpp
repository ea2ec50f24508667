/*
 * HeadlessPlatform keeps all its state in one Shared block under one mutex, which the test keeps
 * through HeadlessApp after the platform is handed to the Builder. Posted work is only queued and
 * runs when the test pumps; scripts evaluated in a page are parsed for __answer, __event and
 * __channel calls and recorded as answers, events and channel messages. HeadlessApp builds the
 * application, wraps the message hook so messages without a "key" get the window's bridge key,
 * runs the ready step and ensures a "main" window. call sends a page message and pumps until the
 * answer with its id appears.
 */
#include "webview/testing/headless_app.hpp"

#include <thread>

#include "app_core.hpp"

namespace webview::testing {
namespace {

// The JSON arguments of a bridge script "...<marker>(a,b,c)", read in the
// order they were written (as a page's script engine reads them).
std::optional<nlohmann::ordered_json> script_args(const std::string& script,
                                                  const std::string& marker) {
    // Takes the text after the first "<marker>(" up to the script's last ')', wraps it in brackets
    // and parses it as an ordered array: "__answer(7,true,{"b":1,"a":2})" gives [7, true,
    // {"b":1,"a":2}] with member order kept. A missing marker or text that is not JSON gives
    // nullopt.
    const auto start = script.find(marker + "(");
    if (start == std::string::npos) return std::nullopt;
    const auto open = start + marker.size() + 1;
    const auto close = script.rfind(')');
    if (close == std::string::npos || close < open) return std::nullopt;
    auto parsed = nlohmann::ordered_json::parse("[" + script.substr(open, close - open) + "]",
                                                nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

}  // namespace

HeadlessPlatform::HeadlessPlatform() : shared_(std::make_shared<Shared>()) {}

Status HeadlessPlatform::initialize(PlatformHooks hooks) {
    std::lock_guard lock(shared_->mutex);
    shared_->hooks = std::move(hooks);
    shared_->initialized = true;
    return std::nullopt;
}

// on_ready runs at once and run returns right away with the quit code, 0 if quit was never called;
// posted work waits for pump.
int HeadlessPlatform::run(std::function<void()> on_ready) {
    on_ready();
    std::lock_guard lock(shared_->mutex);
    return shared_->quit_code.value_or(0);
}

void HeadlessPlatform::post(std::function<void()> fn) {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(fn));
}

void HeadlessPlatform::quit(int code) {
    std::lock_guard lock(shared_->mutex);
    shared_->quit_code = code;
}

Status HeadlessPlatform::create_window(const WindowSpec& request) {
    std::unique_lock lock(shared_->mutex);
    // A label set in fail_window makes creation fail before anything is recorded.
    if (shared_->fail_window && *shared_->fail_window == request.config.label) {
        return Error{"cannot create window " + request.config.label};
    }
    shared_->windows.push_back(request);
    WindowState state;
    state.title = request.config.title;
    state.theme = "light";
    state.inner_size = {request.config.width, request.config.height};
    state.outer_size = {request.config.width, request.config.height};
    state.resizable = request.config.resizable;
    state.decorated = request.config.decorations;
    state.visible = request.config.visible;
    state.focused = request.config.focus;
    shared_->states[request.config.label] = state;
    // The window's page is there at once.
    const auto committed = shared_->hooks.on_page_committed;
    // The lock is released before the commit hook runs, since the hook may reach platform methods
    // that lock the same std::mutex, which is not recursive.
    lock.unlock();
    if (committed) committed(request.config.label, request.url);
    return std::nullopt;
}

std::vector<std::string> HeadlessPlatform::window_labels() const {
    std::lock_guard lock(shared_->mutex);
    std::vector<std::string> out;
    for (const auto& w : shared_->windows) out.push_back(w.config.label);
    return out;
}

bool HeadlessPlatform::evaluate_script(std::string_view label, const std::string& script) {
    std::lock_guard lock(shared_->mutex);
    // Scripts for a window that was never created are refused and not recorded.
    if (!shared_->states.contains(std::string(label))) return false;
    shared_->scripts.push_back(script);
    // Markers are tried in the order answer, event, channel, and a script is recorded as the first
    // kind that fits. Arguments are dumped from ordered JSON, so value_text keeps the member order
    // the runtime wrote while value is parsed again from that text.
    if (auto a = script_args(script, "__answer"); a && a->size() >= 3) {
        const std::string text = (*a)[2].dump();
        shared_->answers.emplace_back(
            (*a)[0].get<std::uint64_t>(),
            PageAnswer{(*a)[1].get<bool>(), nlohmann::json::parse(text), text});
    } else if (auto e = script_args(script, "__event"); e && e->size() == 2) {
        const std::string text = (*e)[1].dump();
        shared_->events.push_back(PageEvent{std::string(label), (*e)[0].get<std::string>(),
                                            nlohmann::json::parse(text), text});
    } else if (auto c = script_args(script, "__channel"); c && c->size() >= 2) {
        // Channels keep only the parsed message, without its text.
        shared_->channel_messages[(*c)[0].get<std::uint64_t>()].push_back(
            nlohmann::json::parse((*c)[1].dump()));
    }
    return true;
}

std::optional<WindowState> HeadlessPlatform::window_state(std::string_view label) const {
    std::lock_guard lock(shared_->mutex);
    const auto it = shared_->states.find(std::string(label));
    if (it == shared_->states.end()) return std::nullopt;
    return it->second;
}

Status HeadlessPlatform::set_title(std::string_view label, const std::string& title) {
    std::lock_guard lock(shared_->mutex);
    const auto it = shared_->states.find(std::string(label));
    if (it == shared_->states.end()) return Error{"window not found: " + std::string(label)};
    it->second.title = title;
    return std::nullopt;
}

Status HeadlessPlatform::toggle_maximize(std::string_view label) {
    std::lock_guard lock(shared_->mutex);
    const auto it = shared_->states.find(std::string(label));
    if (it == shared_->states.end()) return Error{"window not found: " + std::string(label)};
    it->second.maximized = !it->second.maximized;
    return std::nullopt;
}

std::vector<MonitorInfo> HeadlessPlatform::monitors() const {
    // One fixed 1920x1080 monitor at the origin with scale factor 1.
    return {MonitorInfo{"headless", {0, 0}, {1920, 1080}, 1}};
}

std::optional<MonitorInfo> HeadlessPlatform::current_monitor(std::string_view) const {
    // Every label, known or not, is on that monitor.
    return monitors().front();
}

Position HeadlessPlatform::cursor_position() const {
    return {0, 0};
}

void HeadlessPlatform::open_dialog(std::string_view, const OpenDialogOptions& options,
                                   std::function<void(std::vector<std::string>)> done) {
    std::vector<std::string> answer;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->open_requests.push_back(options);
        answer = shared_->open_answer;
    }
    // The request is recorded and the preset answer copied under the lock; done runs after the
    // lock is released, within this call.
    done(answer);
}

void HeadlessPlatform::save_dialog(std::string_view, const SaveDialogOptions&,
                                   std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> answer;
    {
        std::lock_guard lock(shared_->mutex);
        // Unlike the other dialogs, the save request is not recorded.
        answer = shared_->save_answer;
    }
    done(answer);
}

void HeadlessPlatform::message_dialog(std::string_view, const MessageDialogOptions& options,
                                      std::function<void(int)> done) {
    int answer = 0;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->message_requests.push_back(options);
        answer = shared_->message_answer;
    }
    done(answer);
}

void HeadlessPlatform::popup_menu(std::string_view, const std::vector<MenuItemSpec>& items,
                                  std::optional<Position>,
                                  std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> answer;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->menu_requests.push_back(items);
        answer = shared_->menu_answer;
    }
    done(answer);
}

HeadlessApp::HeadlessApp(Context context, const std::function<void(Builder&)>& configure,
                         std::optional<AppDirs> dirs,
                         const std::function<void(HeadlessPlatform::Shared&)>& prepare) {
    auto platform = std::make_unique<HeadlessPlatform>();
    shared_ = platform->shared();
    // prepare runs before the build, so preset answers and window failures are in place during
    // initialisation and setup.
    if (prepare) prepare(*shared_);
    Builder builder(std::move(platform));
    if (dirs) builder.app_dirs(*dirs);
    if (configure) configure(builder);
    auto app = std::move(builder).build(std::move(context));
    // A failed build keeps only the error message; app_ stays empty and built() answers false.
    if (!app) {
        build_error_ = app.error().message;
        return;
    }
    app_.emplace(std::move(app.value()));
    {
        std::lock_guard lock(shared_->mutex);
        // The hooks were stored when the build initialised the platform, so they can be wrapped
        // only now. The wrapper holds the core weakly, since Shared outlives app_; only a JSON
        // object without "key" gets the window's bridge key, and other text reaches the runtime
        // unchanged.
        shared_->raw_on_message = shared_->hooks.on_message;
        std::weak_ptr<detail::AppCore> weak = app_->handle().core();
        shared_->hooks.on_message = [weak, raw = shared_->raw_on_message](const std::string& label,
                                                                          const std::string& text) {
            auto message = nlohmann::json::parse(text, nullptr, false);
            auto core = weak.lock();
            if (core && message.is_object() && !message.contains("key")) {
                message["key"] = core->bridge_key(label);
                raw(label, message.dump());
            } else {
                raw(label, text);
            }
        };
    }
    auto core = app_->handle().core();
    // The ready step runs here directly; then a "main" window is created unless one exists or the
    // app has already asked to quit, and failure of that creation is ignored.
    core->on_ready();
    bool has_main = false;
    for (const auto& label : core->platform().window_labels())
        has_main = has_main || label == "main";
    if (!has_main && !shared_->quit_code) {
        WindowConfig main;
        main.label = "main";
        (void)core->create_window(main, "");
    }
}

HeadlessApp::~HeadlessApp() {
    // Let workers that still hold responders finish posting.
    pump();
}

// Takes one item at a time under the lock and runs it unlocked, so items may post more work, which
// this same call also runs.
std::size_t HeadlessApp::pump() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->queue.empty()) return ran;
            fn = std::move(shared_->queue.front());
            shared_->queue.pop_front();
        }
        fn();
        ++ran;
    }
}

// done is checked after each pump, so it is tested at least once even with a zero timeout; the 1
// ms sleep leaves other threads time to post.
bool HeadlessApp::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::optional<PageAnswer> HeadlessApp::call(const std::string& command, const nlohmann::json& args,
                                            const std::string& window_label,
                                            std::chrono::milliseconds timeout) {
    const std::uint64_t id = next_id_++;
    // The message already carries the key, so the wrapped hook passes it through as is.
    const nlohmann::json message{
        {"id", id}, {"cmd", command}, {"args", args}, {"key", bridge_key(window_label)}};
    std::function<void(const std::string&, const std::string&)> on_message;
    {
        std::lock_guard lock(shared_->mutex);
        // The hook is copied under the lock and called without it, as the runtime may post or
        // evaluate scripts from inside it.
        on_message = shared_->hooks.on_message;
    }
    on_message(window_label, message.dump());
    std::optional<PageAnswer> found;
    pump_until(
        [&] {
            std::lock_guard lock(shared_->mutex);
            // Takes the first recorded answer with this id; on timeout found stays empty.
            for (const auto& [answer_id, answer] : shared_->answers) {
                if (answer_id == id) {
                    found = answer;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

void HeadlessApp::navigate(const std::string& url, const std::string& window_label) {
    std::function<void(const std::string&, const std::string&)> committed;
    {
        std::lock_guard lock(shared_->mutex);
        committed = shared_->hooks.on_page_committed;
    }
    // Only the commit hook runs; the window's recorded state is not changed.
    if (committed) committed(window_label, url);
}

std::string HeadlessApp::bridge_key(const std::string& window_label) const {
    return app_->handle().core()->bridge_key(window_label);
}

std::vector<std::pair<std::uint64_t, PageAnswer>> HeadlessApp::answers() const {
    std::lock_guard lock(shared_->mutex);
    // Returns a copy, so the test can read it while work continues.
    return shared_->answers;
}

}  // namespace webview::testing
