// "window": the window's title and read-only queries of its state.

#include "table_plugin.hpp"
#include "webview/platform.hpp"
#include "webview/plugins.hpp"

namespace webview::plugins {
namespace {

nlohmann::json position_json(const Position& p) {
    return {{"x", p.x}, {"y", p.y}};
}
nlohmann::json size_json(const Size& s) {
    return {{"width", s.width}, {"height", s.height}};
}
// Shapes a monitor for the page; the scale factor goes under the camel-case key "scaleFactor".
nlohmann::json monitor_json(const MonitorInfo& m) {
    return {{"name", m.name},
            {"position", position_json(m.position)},
            {"size", size_json(m.size)},
            {"scaleFactor", m.scale_factor}};
}

// The window a command is about: `label`, else the calling window.
std::string target(Args& a, const Invocation& inv) {
    // An absent "label" falls back to the label of the window that made the call.
    return a.string({"label"}, false).value_or(inv.window_label);
}

using StateField = std::function<nlohmann::json(const WindowState&)>;

// Queries and the few allowed changes go through inv.app.platform(); the plug-in keeps no window
// state of its own.
class WindowPlugin : public TablePlugin {
  public:
    WindowPlugin() : TablePlugin("window") {
        // Each query command reads one field of a freshly fetched WindowState; the loop below
        // registers one handler per entry.
        const std::vector<std::pair<std::string, StateField>> queries = {
            {"title", [](const WindowState& s) { return nlohmann::json(s.title); }},
            {"theme", [](const WindowState& s) { return nlohmann::json(s.theme); }},
            {"scale_factor", [](const WindowState& s) { return nlohmann::json(s.scale_factor); }},
            {"inner_position",
             [](const WindowState& s) { return position_json(s.inner_position); }},
            {"outer_position",
             [](const WindowState& s) { return position_json(s.outer_position); }},
            {"inner_size", [](const WindowState& s) { return size_json(s.inner_size); }},
            {"outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
            {"is_fullscreen", [](const WindowState& s) { return nlohmann::json(s.fullscreen); }},
            {"is_minimized", [](const WindowState& s) { return nlohmann::json(s.minimized); }},
            {"is_maximized", [](const WindowState& s) { return nlohmann::json(s.maximized); }},
            {"is_focused", [](const WindowState& s) { return nlohmann::json(s.focused); }},
            {"is_decorated", [](const WindowState& s) { return nlohmann::json(s.decorated); }},
            {"is_resizable", [](const WindowState& s) { return nlohmann::json(s.resizable); }},
            {"is_maximizable", [](const WindowState& s) { return nlohmann::json(s.maximizable); }},
            {"is_minimizable", [](const WindowState& s) { return nlohmann::json(s.minimizable); }},
            {"is_closable", [](const WindowState& s) { return nlohmann::json(s.closable); }},
            {"is_visible", [](const WindowState& s) { return nlohmann::json(s.visible); }},
            {"is_enabled", [](const WindowState& s) { return nlohmann::json(s.enabled); }},
            {"is_always_on_top",
             [](const WindowState& s) { return nlohmann::json(s.always_on_top); }},
        };
        for (const auto& [name, field] : queries) {
            // field is captured by value because queries is a local that is gone once the
            // constructor returns. A label with no window is rejected with "window not found:
            // <label>".
            on(name, [field](Args& a, const Invocation& inv) -> Reply {
                const auto label = target(a, inv);
                auto state = inv.app.platform().window_state(label);
                if (!state) return Error{"window not found: " + label};
                return field(*state);
            });
        }
        on("set_title", [](Args& a, const Invocation& inv) -> Reply {
            const auto label = target(a, inv);
            // The label is read before the value; a missing "value" returns null here, and invoke
            // then rejects with the argument error instead.
            auto value = a.string({"value"});
            if (!value) return nlohmann::json();
            // A Status holding an error becomes the error answer; an empty Status answers null.
            if (auto status = inv.app.platform().set_title(label, *value)) return *status;
            return nlohmann::json();
        });
        on("internal_toggle_maximize", [](Args& a, const Invocation& inv) -> Reply {
            const auto label = target(a, inv);
            if (auto status = inv.app.platform().toggle_maximize(label)) return *status;
            return nlohmann::json();
        });
        on("current_monitor", [](Args& a, const Invocation& inv) -> Reply {
            auto m = inv.app.platform().current_monitor(target(a, inv));
            // No monitor known for the window answers null rather than an error.
            return m ? monitor_json(*m) : nlohmann::json();
        });
        on("primary_monitor", [](Args&, const Invocation& inv) -> Reply {
            auto all = inv.app.platform().monitors();
            // The first monitor the platform lists is taken as primary; an empty list answers
            // null.
            return all.empty() ? nlohmann::json() : monitor_json(all.front());
        });
        on("available_monitors", [](Args&, const Invocation& inv) -> Reply {
            nlohmann::json out = nlohmann::json::array();
            // Always an array, empty when the platform lists no monitors.
            for (const auto& m : inv.app.platform().monitors()) out.push_back(monitor_json(m));
            return out;
        });
        on("monitor_from_point", [](Args& a, const Invocation& inv) -> Reply {
            auto x = a.number({"x"});
            auto y = a.number({"y"});
            // Both coordinates are required; a missing one answers null, which invoke replaces
            // with the argument error.
            if (!x || !y) return nlohmann::json();
            for (const auto& m : inv.app.platform().monitors()) {
                // Monitor bounds are half-open: on a 1920x1080 monitor at (0, 0), x = 1919.5 lies
                // inside and x = 1920 does not. The first listed match wins and a point on no
                // monitor answers null.
                if (*x >= m.position.x && *x < m.position.x + m.size.width && *y >= m.position.y &&
                    *y < m.position.y + m.size.height) {
                    return monitor_json(m);
                }
            }
            return nlohmann::json();
        });
        on("cursor_position", [](Args&, const Invocation& inv) -> Reply {
            return position_json(inv.app.platform().cursor_position());
        });
        on("get_all_windows", [](Args&, const Invocation& inv) -> Reply {
            // Answers the labels as a JSON array in the platform's order.
            return nlohmann::json(inv.app.platform().window_labels());
        });
        // Android activities and iOS scenes.
        unsupported("activity_name");
        // Registered through unsupported, so the call answers the unsupported-command error rather
        // than the unknown-command one.
        unsupported("scene_identifier");
    }
};

}  // namespace

std::unique_ptr<Plugin> window_plugin() {
    return std::make_unique<WindowPlugin>();
}

}  // namespace webview::plugins
