/*
 * Implements AppHandle and Channel over a weakly held AppCore, so each call first locks that weak
 * pointer. Once the application has ended, the sending and exit calls return false or do nothing.
 * Accessors that must return a reference throw std::logic_error through alive(), and restart
 * returns an Error. A Channel bundles a handle, window label, channel id and page token, so its
 * messages reach that one page load's channel.
 */
#include "webview/app_handle.hpp"

#include <stdexcept>

#include "app_core.hpp"
#include "webview/channel.hpp"

namespace webview {

AppHandle::AppHandle(const std::shared_ptr<detail::AppCore>& core) : core_(core) {}

// Used only where a reference or value must be produced and no failure result is available.
std::shared_ptr<detail::AppCore> AppHandle::alive() const {
    auto core = core_.lock();
    if (!core) throw std::logic_error("the application has ended");
    return core;
}

bool AppHandle::emit(std::string_view event, const nlohmann::json& payload) const {
    auto core = core_.lock();
    return core && core->emit(nullptr, event, payload);
}

bool AppHandle::emit_to(std::string_view window_label, std::string_view event,
                        const nlohmann::json& payload) const {
    // Copied because AppCore::emit takes a pointer to a std::string; the pointer is used only
    // during the call.
    const std::string label(window_label);
    auto core = core_.lock();
    return core && core->emit(&label, event, payload);
}

bool AppHandle::emit_text(std::string_view event, std::string json_text) const {
    auto core = core_.lock();
    return core && core->emit_text(nullptr, event, std::move(json_text));
}

bool AppHandle::post_to_main(std::function<void()> fn) const {
    auto core = core_.lock();
    return core && core->post(std::move(fn));
}

// The application outlives these references: they are used on the main
// thread while it runs.
const Context& AppHandle::context() const {
    return alive()->context();
}
const AppDirs& AppHandle::dirs() const {
    return alive()->dirs();
}
Platform& AppHandle::platform() const {
    return alive()->platform();
}

void AppHandle::exit(int code) const {
    if (auto core = core_.lock()) core->exit(code);
}

Status AppHandle::restart() const {
    auto core = core_.lock();
    if (!core) return Error{"the application has ended"};
    return core->restart();
}

std::shared_ptr<void> AppHandle::state_of(std::type_index type) const {
    return alive()->state_of(type);
}

Channel::Channel(AppHandle app, std::string window_label, std::uint64_t id, std::string page)
    : app_(std::move(app)),
      window_label_(std::move(window_label)),
      id_(id),
      page_(std::move(page)) {}

// Reads an argument shaped {"__channel": <unsigned>, "__page": <text>}: args {"cb": {"__channel":
// 7, "__page": "ab"}} with key "cb" gives channel 7 for page "ab". A negative or fractional id, or
// a non-object, gives nullopt. A missing or non-string "__page" leaves the page empty.
std::optional<Channel> Channel::from_arg(const AppHandle& app, const std::string& window_label,
                                         const nlohmann::json& args, std::string_view key) {
    if (!args.is_object()) return std::nullopt;
    const auto it = args.find(std::string(key));
    if (it == args.end() || !it->is_object()) return std::nullopt;
    const auto id = it->find("__channel");
    if (id == it->end() || !id->is_number_unsigned()) return std::nullopt;
    std::string page;
    if (const auto p = it->find("__page"); p != it->end() && p->is_string())
        page = p->get<std::string>();
    return Channel(app, window_label, id->get<std::uint64_t>(), std::move(page));
}

// False when the application has ended as well as when send_channel reports failure.
bool Channel::send(const nlohmann::json& message) const {
    auto core = app_.core();
    return core && core->send_channel(window_label_, id_, page_, message);
}

}  // namespace webview
