// "notification": desktop notifications through libnotify. The desktop
// asks no permission, so the permission calls answer "granted".

#include <libnotify/notify.h>

#include "table_plugin.hpp"
#include "webview/plugins.hpp"

namespace webview {
namespace {

using plugins::Args;
using plugins::Reply;

// Accepts only an object whose "title" is a string; a missing "options" arrives here as null and
// gets the same rejection. An empty or absent "body" is passed to libnotify as no body, and a
// "body" that is not a string makes value() throw, which TablePlugin::invoke turns into a
// rejection. Success answers null.
Reply show(const nlohmann::json& options) {
    if (!options.is_object() || !options.contains("title") || !options["title"].is_string()) {
        return Error{
            "invalid args `options.title` for command `plugin:notification|notify`: missing "
            "required key options.title"};
    }
    const std::string title = options["title"].get<std::string>();
    const std::string body = options.value("body", std::string());
    NotifyNotification* n =
        notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(), nullptr);
    GError* error = nullptr;
    const gboolean ok = notify_notification_show(n, &error);
    // Drops the reference taken by notify_notification_new once show has returned; the result and
    // any GError are already held in ok and error.
    g_object_unref(n);
    if (!ok) {
        std::string text = "could not show the notification";
        // libnotify may report failure without a GError, so the detail is added only when one
        // exists, and the GError is freed after its message is copied.
        if (error != nullptr) {
            text += std::string(": ") + error->message;
            g_error_free(error);
        }
        return Error{text};
    }
    return nlohmann::json();
}

class NotificationPlugin : public plugins::TablePlugin {
  public:
    NotificationPlugin() : TablePlugin("notification") {
        on("is_permission_granted",
           [](Args&, const Invocation&) -> Reply { return nlohmann::json(true); });
        on("request_permission",
           [](Args&, const Invocation&) -> Reply { return nlohmann::json("granted"); });
        on("permission_state",
           [](Args&, const Invocation&) -> Reply { return nlohmann::json("granted"); });
        on("check_permissions", [](Args&, const Invocation&) -> Reply {
            return nlohmann::json{{"display", "granted"}};
        });
        // "notify" and "show" behave the same: both hand the "options" argument to show.
        on("notify", [](Args&, const Invocation& inv) -> Reply {
            const auto it = inv.args.find("options");
            return show(it == inv.args.end() ? nlohmann::json() : *it);
        });
        on("show", [](Args&, const Invocation& inv) -> Reply {
            const auto it = inv.args.find("options");
            return show(it == inv.args.end() ? nlohmann::json() : *it);
        });
        // Shows the entries in list order and stops at the first failure, whose error becomes the
        // answer; notifications already shown stay shown, and an empty list answers null. An
        // absent or non-list "notifications" is reported through a.fail, and invoke answers with
        // the Args error whenever Args is not ok.
        on("batch", [](Args& a, const Invocation&) -> Reply {
            const auto* list = a.raw({"notifications"});
            if (!list || !list->is_array()) {
                a.fail("notifications", "expected a list of notifications");
                return nlohmann::json();
            }
            for (const auto& options : *list) {
                auto r = show(options);
                if (!r) return r;
            }
            return nlohmann::json();
        });
        // Notification centres, channels and action types exist on mobile
        // systems only.
        for (const char* command : {"cancel", "get_active", "get_pending", "remove_active",
                                    "register_action_types", "register_listener", "remove_listener",
                                    "create_channel", "delete_channel", "list_channels"}) {
            unsupported(command);
        }
    }

    Status initialize(const AppHandle& app, const nlohmann::json&) override {
        // notify_init runs at most once per process, named after the product; a plug-in
        // initialised again reuses the earlier setup.
        if (!notify_is_initted() && !notify_init(app.context().package.product_name.c_str())) {
            return Error{"libnotify could not be initialised"};
        }
        return std::nullopt;
    }
};

}  // namespace

std::unique_ptr<Plugin> notification_plugin() {
    return std::make_unique<NotificationPlugin>();
}

}  // namespace webview
