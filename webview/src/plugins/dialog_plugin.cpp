// "dialog": the native open, save and message dialogs.

#include "table_plugin.hpp"
#include "webview/platform.hpp"
#include "webview/plugins.hpp"

namespace webview {
namespace {

using plugins::Args;

// Dialog options may come as {options: {...}} or at the top level.
const nlohmann::json& options_of(const nlohmann::json& args) {
    // A non-object "options" is ignored, and the top-level arguments are read instead.
    const auto it = args.find("options");
    if (it != args.end() && it->is_object()) return *it;
    return args;
}

// Non-object filters are skipped, a filter with no name gets an empty name, and non-string
// extensions are dropped. So {"name":"Images","extensions":["png",1]} yields one filter with only
// "png".
std::vector<FileFilter> filters_of(const nlohmann::json& options) {
    std::vector<FileFilter> out;
    const auto it = options.find("filters");
    if (it == options.end() || !it->is_array()) return out;
    for (const auto& f : *it) {
        if (!f.is_object()) continue;
        FileFilter filter;
        filter.name = f.value("name", "");
        if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
            for (const auto& e : *ext) {
                if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
            }
        }
        out.push_back(std::move(filter));
    }
    return out;
}

// A member of any other type reads as absent, so a numeric title falls back just like a missing
// one.
std::optional<std::string> opt_string(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// The buttons of a message dialog: "Ok", "OkCancel", "YesNo", or an object
// {ok, cancel} of labels. The answer is the chosen button's label; closing
// the dialog otherwise answers the last button's label.
std::vector<std::string> message_buttons(const nlohmann::json& buttons) {
    // Any other string, such as "Ok" or an unknown name, gives a single "Ok" button.
    if (buttons.is_string()) {
        const auto s = buttons.get<std::string>();
        if (s == "OkCancel") return {"Ok", "Cancel"};
        if (s == "YesNo") return {"Yes", "No"};
        return {"Ok"};
    }
    if (buttons.is_object()) {
        std::vector<std::string> out;
        // Only string labels count, and an object with neither falls through to a single "Ok".
        // With both, "ok" comes first, so closing the dialog answers the cancel label.
        if (auto ok = buttons.find("ok"); ok != buttons.end() && ok->is_string())
            out.push_back(*ok);
        if (auto cancel = buttons.find("cancel"); cancel != buttons.end() && cancel->is_string())
            out.push_back(*cancel);
        if (!out.empty()) return out;
    }
    return {"Ok"};
}

namespace {

class DialogPlugin : public plugins::TablePlugin {
  public:
    DialogPlugin() : TablePlugin("dialog") {
        // These options are read leniently with defaults, and nothing here fails the call. The
        // responder is captured by value, so the answer can come after this handler returns.
        on_async("open", [](Args&, Invocation& inv) {
            const auto& o = options_of(inv.args);
            OpenDialogOptions options;
            options.title = opt_string(o, "title").value_or("");
            options.default_path = opt_string(o, "defaultPath");
            options.filters = filters_of(o);
            options.directory = o.value("directory", false);
            options.multiple = o.value("multiple", false);
            // options is local to this handler, so the callback gets its own copy of the flag.
            const bool multiple = options.multiple;
            inv.app.platform().open_dialog(
                inv.window_label, options,
                [responder = inv.responder, multiple](std::vector<std::string> chosen) {
                    // No choice answers null, multiple answers the whole list, and otherwise only
                    // the first path is answered, even if more came back.
                    if (chosen.empty()) {
                        responder.resolve(nullptr);
                    } else if (multiple) {
                        responder.resolve(chosen);
                    } else {
                        responder.resolve(chosen.front());
                    }
                });
        });
        on_async("save", [](Args&, Invocation& inv) {
            const auto& o = options_of(inv.args);
            SaveDialogOptions options;
            options.title = opt_string(o, "title").value_or("");
            options.default_path = opt_string(o, "defaultPath");
            options.filters = filters_of(o);
            inv.app.platform().save_dialog(
                inv.window_label, options,
                [responder = inv.responder](std::optional<std::string> chosen) {
                    // A cancelled save answers null; a chosen path answers its string.
                    if (chosen) {
                        responder.resolve(*chosen);
                    } else {
                        responder.resolve(nullptr);
                    }
                });
        });
        on_async("message", [](Args& a, Invocation& inv) {
            const auto& o = options_of(inv.args);
            MessageDialogOptions options;
            // The message is read by hand instead of through Args. A missing message and a
            // non-string message are both reported as missing.
            auto message = o.is_object() && o.contains("message") && o["message"].is_string()
                               ? std::optional<std::string>(o["message"].get<std::string>())
                               : std::nullopt;
            if (!message) {
                // Returns without opening a dialog, with the error kept in `a`.
                a.fail("message", "missing required key message");
                return;
            }
            options.message = *message;
            // An absent or non-string title falls back to the program's product name.
            options.title = opt_string(o, "title").value_or(inv.app.context().package.product_name);
            const auto kind = opt_string(o, "kind").value_or("info");
            // Any kind other than "error" or "warning", including a misspelled one, shows as Info.
            options.kind = kind == "error"
                               ? MessageKind::Error
                               : (kind == "warning" ? MessageKind::Warning : MessageKind::Info);
            options.buttons =
                message_buttons(o.contains("buttons") ? o["buttons"] : nlohmann::json());
            // The labels are copied so the callback can map the chosen index back to a label after
            // this handler returns.
            auto buttons = options.buttons;
            inv.app.platform().message_dialog(
                inv.window_label, options, [responder = inv.responder, buttons](int index) {
                    // message_buttons never answers an empty list, so size minus one is a valid
                    // index. An index out of range picks the last label: with Ok and Cancel, -1
                    // gives "Cancel".
                    const auto i = index < 0 || static_cast<std::size_t>(index) >= buttons.size()
                                       ? buttons.size() - 1
                                       : static_cast<std::size_t>(index);
                    responder.resolve(buttons[i]);
                });
        });
    }
};

}  // namespace

// Each call makes a new, separately owned dialog plug-in.
std::unique_ptr<Plugin> dialog_plugin() {
    return std::make_unique<DialogPlugin>();
}

}  // namespace webview
