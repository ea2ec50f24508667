#pragma once
// A cheap, copyable handle to the running application, usable from any
// thread: events to pages, work for the main thread, managed state. It does
// not keep the application alive: once the application has ended, emit()
// and post_to_main() answer false, and context(), dirs(), platform() and
// state() throw std::logic_error. Plug-ins may keep handles.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>

#include "webview/app_dirs.hpp"
#include "webview/context.hpp"
#include "webview/error.hpp"

namespace webview {

class Platform;

namespace detail {
class AppCore;
}

class AppHandle {
  public:
    explicit AppHandle(const std::shared_ptr<detail::AppCore>& core);

    // Sends the event `event` with `payload` to every page (listeners
    // registered through the page API). Any thread. False when it can no
    // longer be delivered (the application has ended).
    bool emit(std::string_view event, const nlohmann::json& payload) const;
    // The same, to the page of one window.
    bool emit_to(std::string_view window_label, std::string_view event,
                 const nlohmann::json& payload) const;
    // The same with a payload of ready JSON text, delivered to the pages
    // unchanged (objects keep their member order). False, and nothing sent,
    // when the text is not valid JSON.
    bool emit_text(std::string_view event, std::string json_text) const;

    // Runs `fn` on the main thread soon. Any thread. False (and `fn` dropped)
    // when the application has ended.
    bool post_to_main(std::function<void()> fn) const;

    // Managed state registered on the builder with manage<T>(), or nullptr.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> state() const {
        return std::static_pointer_cast<T>(state_of(std::type_index(typeid(T))));
    }

    [[nodiscard]] const Context& context() const;
    [[nodiscard]] const AppDirs& dirs() const;

    // The backend; only on the main thread.
    [[nodiscard]] Platform& platform() const;

    // Ends the event loop with `code`; any thread.
    void exit(int code) const;
    // Starts the program again (same executable path and arguments) and ends
    // this one; any thread. An error when the new process could not start
    // (this one then goes on).
    Status restart() const;

    // The application, or nullptr once it has ended.
    [[nodiscard]] std::shared_ptr<detail::AppCore> core() const { return core_.lock(); }

  private:
    [[nodiscard]] std::shared_ptr<void> state_of(std::type_index type) const;
    [[nodiscard]] std::shared_ptr<detail::AppCore> alive() const;

    std::weak_ptr<detail::AppCore> core_;
};

}  // namespace webview
