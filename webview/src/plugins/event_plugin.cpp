// "event": pages listen to and emit named events.

#include "table_plugin.hpp"
#include "webview/plugins.hpp"

namespace webview::plugins {
namespace {

// Accepts only a nonempty name made of ASCII letters, digits and `-`, `/`, `:`, `_`. For example
// "app:ready/1" passes, "my event" fails on its space, and any non-ASCII byte fails.
bool valid_event_name(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

class EventPlugin : public TablePlugin {
  public:
    EventPlugin() : TablePlugin("event") {
        // Every event reaches every page; the page API keeps the handlers and
        // hands each event to those of its name. Listening only checks the name,
        // so that the page knows the subscription stands.
        on("listen", [](Args& a, const Invocation&) -> Reply {
            // Both the name and the handler must be present and valid before the handler number is
            // echoed back as the reply.
            auto event = event_arg(a);
            auto handler = a.integer({"handler"});
            if (!event || !handler) return nlohmann::json();
            return nlohmann::json(*handler);
        });
        on("unlisten", [](Args& a, const Invocation&) -> Reply {
            // The name and the id are both checked, yet the reply is null whether or not they
            // pass.
            auto event = event_arg(a);
            auto id = a.integer({"eventId"});
            if (!event || !id) return nlohmann::json();
            return nlohmann::json();
        });
        on("emit", [](Args& a, const Invocation& inv) -> Reply {
            auto event = event_arg(a);
            if (!event) return nlohmann::json();
            // A missing payload is emitted as JSON null.
            const auto* payload = a.raw({"payload"});
            if (!inv.app.emit(*event, payload ? *payload : nlohmann::json())) {
                return Error{"the event could not be emitted"};
            }
            return nlohmann::json();
        });
        on("emit_to", [](Args& a, const Invocation& inv) -> Reply {
            auto event = event_arg(a);
            if (!event) return nlohmann::json();
            std::string target;
            // The target may be a bare label string or an object with a string "label", so "main"
            // and {"label": "main"} both name the window "main".
            const auto* t = a.raw({"target"});
            if (t && t->is_string()) {
                target = t->get<std::string>();
            } else if (t && t->is_object() && t->contains("label") && (*t)["label"].is_string()) {
                target = (*t)["label"].get<std::string>();
            } else {
                // Any other shape is recorded as a failure on `target` and nothing is emitted.
                a.fail("target", "expected a window label");
                return nlohmann::json();
            }
            const auto* payload = a.raw({"payload"});
            if (!inv.app.emit_to(target, *event, payload ? *payload : nlohmann::json())) {
                return Error{"the event could not be emitted"};
            }
            return nlohmann::json();
        });
    }

  private:
    // Yields the `event` argument only when it is present and valid. An invalid name is recorded
    // as a failure on `event` and yields nullopt, so every command stops before acting on it.
    static std::optional<std::string> event_arg(Args& a) {
        auto event = a.string({"event"});
        if (event && !valid_event_name(*event)) {
            a.fail("event",
                   "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
            return std::nullopt;
        }
        return event;
    }
};

}  // namespace

std::unique_ptr<Plugin> event_plugin() {
    return std::make_unique<EventPlugin>();
}

}  // namespace webview::plugins
