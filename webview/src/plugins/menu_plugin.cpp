// "menu": menus built by pages and shown as native pop-up menus.
//
// Every menu and item is a resource with an id (rid). Items report their
// activation to the channel given as `options.handler` when created.

#include <map>
#include <mutex>

#include "table_plugin.hpp"
#include "webview/channel.hpp"
#include "webview/platform.hpp"
#include "webview/plugins.hpp"

namespace webview::plugins {
namespace {

// A menu or an item. Nodes are never erased from the table; removal only detaches them from their
// parents.
struct MenuNode {
    std::string kind;  // Menu, Submenu, MenuItem, Check, Predefined
    // Sent to the handler when the item is chosen, and matched by `get`. Uniqueness is not
    // enforced, so two nodes may share an id.
    std::string id;
    std::string text;
    std::string accelerator;
    bool enabled = true;
    bool separator = false;
    // Set only for Check nodes; is_checked and set_checked refuse any node without it.
    std::optional<bool> checked;
    // Child rids in display order; a container may list the same rid more than once.
    std::vector<std::int64_t> children;
    // Receives the item's id when the item is chosen from a pop-up.
    std::optional<Channel> handler;
};

// Only these two kinds accept children, through container().
bool is_container(const std::string& kind) {
    return kind == "Menu" || kind == "Submenu";
}

class MenuPlugin : public TablePlugin {
  public:
    MenuPlugin() : TablePlugin("menu") {
        on("new", [this](Args& a, const Invocation& inv) -> Reply {
            auto kind = a.string({"kind"});
            if (!kind) return nlohmann::json();
            const auto* options = a.raw({"options"});
            // Missing options become an empty object, so the node takes every default.
            auto rid = create(*kind, options ? *options : nlohmann::json::object(), inv);
            if (!rid) return rid.error();
            // The lock is taken again to read the id that create assigned.
            std::lock_guard lock(mutex_);
            // Reply example: [3, "item-3"].
            return nlohmann::json::array({*rid, nodes_.at(*rid).id});
        });
        on("append",
           [this](Args& a, const Invocation&) -> Reply { return add_items(a, Where::End); });
        on("prepend",
           [this](Args& a, const Invocation&) -> Reply { return add_items(a, Where::Start); });
        on("insert",
           [this](Args& a, const Invocation&) -> Reply { return add_items(a, Where::At); });
        on("remove", [this](Args& a, const Invocation&) -> Reply {
            auto rid = a.integer({"rid"});
            const auto* item = a.raw({"item"});
            if (!rid) return nlohmann::json();
            // The item must be a reference of the form [rid, ...].
            auto child = item_rid(item);
            if (!child) return Error{"invalid menu item"};
            std::lock_guard lock(mutex_);
            auto* menu = container(*rid);
            if (!menu) return Error{"menu not found"};
            // std::erase drops every occurrence, so a child listed twice disappears completely;
            // the node itself stays in the table.
            std::erase(menu->children, *child);
            return nlohmann::json();
        });
        on("remove_at", [this](Args& a, const Invocation&) -> Reply {
            auto rid = a.integer({"rid"});
            auto position = a.integer({"position"});
            if (!rid || !position) return nlohmann::json();
            std::lock_guard lock(mutex_);
            auto* menu = container(*rid);
            if (!menu) return Error{"menu not found"};
            // An out-of-range position, negative or too large, replies null rather than an error.
            if (*position < 0 || static_cast<std::size_t>(*position) >= menu->children.size())
                return nlohmann::json();
            const auto child = menu->children[static_cast<std::size_t>(*position)];
            menu->children.erase(menu->children.begin() + *position);
            // Replies with the detached child's [rid, id, kind].
            return describe(child);
        });
        on("items", [this](Args& a, const Invocation&) -> Reply {
            auto rid = a.integer({"rid"});
            if (!rid) return nlohmann::json();
            std::lock_guard lock(mutex_);
            auto* menu = container(*rid);
            if (!menu) return Error{"menu not found"};
            nlohmann::json out = nlohmann::json::array();
            // Lists direct children only, in their order.
            for (auto child : menu->children) out.push_back(describe(child));
            return out;
        });
        on("get", [this](Args& a, const Invocation&) -> Reply {
            auto rid = a.integer({"rid"});
            auto id = a.string({"id"});
            if (!rid || !id) return nlohmann::json();
            std::lock_guard lock(mutex_);
            auto* menu = container(*rid);
            if (!menu) return Error{"menu not found"};
            // Only direct children are searched, and the first one with a matching id wins.
            for (auto child : menu->children) {
                if (nodes_.at(child).id == *id) return describe(child);
            }
            return nlohmann::json();
        });
        on("text", [this](Args& a, const Invocation&) -> Reply {
            // with_node accepts any node, container or item.
            return with_node(a, [](MenuNode& n) -> Reply { return nlohmann::json(n.text); });
        });
        on("set_text", [this](Args& a, const Invocation&) -> Reply {
            auto text = a.string({"text"});
            if (!text) return nlohmann::json();
            return with_node(a, [&](MenuNode& n) -> Reply {
                n.text = *text;
                return nlohmann::json();
            });
        });
        on("is_enabled", [this](Args& a, const Invocation&) -> Reply {
            return with_node(a, [](MenuNode& n) -> Reply { return nlohmann::json(n.enabled); });
        });
        on("set_enabled", [this](Args& a, const Invocation&) -> Reply {
            auto enabled = a.boolean({"enabled"}, true);
            if (!enabled) return nlohmann::json();
            return with_node(a, [&](MenuNode& n) -> Reply {
                n.enabled = *enabled;
                return nlohmann::json();
            });
        });
        on("set_accelerator", [this](Args& a, const Invocation&) -> Reply {
            auto accelerator = a.string({"accelerator"}, false);
            if (!a.ok()) return nlohmann::json();
            return with_node(a, [&](MenuNode& n) -> Reply {
                // A missing accelerator clears it to the empty string.
                n.accelerator = accelerator.value_or("");
                return nlohmann::json();
            });
        });
        on("is_checked", [this](Args& a, const Invocation&) -> Reply {
            return with_node(a, [](MenuNode& n) -> Reply {
                if (!n.checked) return Error{"not a check menu item"};
                return nlohmann::json(*n.checked);
            });
        });
        on("set_checked", [this](Args& a, const Invocation&) -> Reply {
            auto checked = a.boolean({"checked"}, false);
            if (!checked) return nlohmann::json();
            return with_node(a, [&](MenuNode& n) -> Reply {
                if (!n.checked) return Error{"not a check menu item"};
                n.checked = *checked;
                return nlohmann::json();
            });
        });
        // Asynchronous: the responder is settled later, when the pop-up closes or when the menu is
        // not found.
        on_async("popup", [this](Args& a, Invocation& inv) {
            auto rid = a.integer({"rid"});
            if (!rid) return;
            std::optional<Position> at;
            const auto* p = a.raw({"at"});
            // A position is used only when both x and y are numbers; otherwise `at` stays empty.
            if (p && p->is_object() && p->contains("x") && p->contains("y") &&
                (*p)["x"].is_number() && (*p)["y"].is_number()) {
                at = Position{(*p)["x"].get<double>(), (*p)["y"].get<double>()};
            }
            // Defaults to the window that sent the command.
            const std::string label = a.string({"window"}, false).value_or(inv.window_label);
            std::vector<MenuItemSpec> items;
            std::map<std::string, std::optional<Channel>> handlers;
            {
                // The tree is copied into specs under the lock, and the lock is released before
                // the platform call, so it is not held while the menu is shown.
                std::lock_guard lock(mutex_);
                auto* menu = container(*rid);
                if (!menu) {
                    inv.responder.reject("menu not found");
                    return;
                }
                items = specs(menu->children, handlers);
            }
            inv.app.platform().popup_menu(
                label, items, at,
                [responder = inv.responder, handlers](std::optional<std::string> chosen) {
                    if (chosen) {
                        const auto it = handlers.find(*chosen);
                        // A chosen id with a handler has the id sent to that channel. In every
                        // case the call resolves with null, including when the menu is dismissed.
                        if (it != handlers.end() && it->second) it->second->send(*chosen);
                    }
                    responder.resolve(nullptr);
                });
        });
        // Menu bars and the default menu belong to macOS and window menu bars,
        // which the pages do not use.
        for (const char* command :
             {"create_default", "set_as_app_menu", "set_as_window_menu",
              "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "set_icon"}) {
            unsupported(command);
        }
    }

  private:
    enum class Where { Start, End, At };

    // Builds one node and, before it, any nested items from options.items, then stores them.
    // Returns the new rid or an error for an unknown kind, bad options or a bad nested item.
    Expected<std::int64_t> create(const std::string& kind, const nlohmann::json& options,
                                  const Invocation& inv) {
        static const std::vector<std::string> kinds = {"Menu", "Submenu", "MenuItem", "Check",
                                                       "Predefined"};
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            return Error{"unknown menu kind " + kind};
        MenuNode node;
        node.kind = kind;
        // Options are checked after the kind, so an unknown kind is the error reported first.
        if (!options.is_object()) return Error{"menu options must be an object"};
        node.text = options.value("text", std::string());
        node.enabled = options.value("enabled", true);
        node.accelerator = options.value("accelerator", std::string());
        // Check nodes start unchecked unless the options say otherwise.
        if (kind == "Check") node.checked = options.value("checked", false);
        if (kind == "Predefined") {
            const auto item = options.contains("item") && options["item"].is_string()
                                  ? options["item"].get<std::string>()
                                  : "";
            // "Separator" is the only predefined item accepted.
            if (item != "Separator") return Error{"unsupported predefined menu item " + item};
            node.separator = true;
        }
        node.handler = Channel::from_arg(inv.app, inv.window_label, options, "handler");
        std::vector<std::int64_t> children;
        // Each entry is either an existing [rid, ...] reference, used as it is, or an object that
        // creates a new child.
        if (auto it = options.find("items"); it != options.end() && it->is_array()) {
            for (const auto& item : *it) {
                if (auto existing = item_rid(&item)) {
                    children.push_back(*existing);
                    continue;
                }
                if (!item.is_object()) return Error{"invalid menu item"};
                // The kind is inferred in this order: "item" gives Predefined, "items" gives
                // Submenu, "checked" gives Check, and anything else gives MenuItem. So {"items":
                // [], "checked": true} becomes a Submenu.
                std::string child_kind = item.contains("item")      ? "Predefined"
                                         : item.contains("items")   ? "Submenu"
                                         : item.contains("checked") ? "Check"
                                                                    : "MenuItem";
                // The recursion runs before this call takes the lock; std::mutex is not recursive,
                // so locking earlier would deadlock on nested items. As a result, children get
                // lower rids than their parent.
                auto child = create(child_kind, item, inv);
                if (!child) return child.error();
                children.push_back(*child);
            }
        }
        std::lock_guard lock(mutex_);
        const std::int64_t rid = next_rid_++;
        node.id = options.contains("id") && options["id"].is_string()
                      ? options["id"].get<std::string>()
                      : "item-" + std::to_string(rid);
        node.children = std::move(children);
        nodes_[rid] = std::move(node);
        return rid;
    }

    // Accepts any array whose first element is an integer. For example, [4, "item-4", "MenuItem"],
    // as returned by describe, gives 4.
    static std::optional<std::int64_t> item_rid(const nlohmann::json* item) {
        if (item && item->is_array() && !item->empty() && (*item)[0].is_number_integer())
            return (*item)[0].get<std::int64_t>();
        return std::nullopt;
    }

    Reply add_items(Args& a, Where where) {
        auto rid = a.integer({"rid"});
        const auto* items = a.raw({"items"});
        std::optional<std::int64_t> position;
        if (where == Where::At) position = a.integer({"position"});
        // One ok() check covers rid and position, so both are present past it.
        if (!a.ok()) return nlohmann::json();
        if (!items || !items->is_array()) return Error{"invalid menu items"};
        std::vector<std::int64_t> rids;
        for (const auto& item : *items) {
            auto r = item_rid(&item);
            if (!r) return Error{"invalid menu item"};
            rids.push_back(*r);
        }
        std::lock_guard lock(mutex_);
        auto* menu = container(*rid);
        if (!menu) return Error{"menu not found"};
        // Every rid is checked before anything is inserted, so one unknown rid leaves the menu
        // unchanged.
        for (auto r : rids) {
            if (!nodes_.contains(r)) return Error{"menu item not found"};
        }
        auto& c = menu->children;
        std::size_t at = where == Where::Start ? 0 : c.size();
        // The position is clamped to the list: -2 gives 0, and 9 with three children gives 3.
        if (position)
            at = std::min<std::size_t>(
                static_cast<std::size_t>(std::max<std::int64_t>(*position, 0)), c.size());
        c.insert(c.begin() + static_cast<std::ptrdiff_t>(at), rids.begin(), rids.end());
        return nlohmann::json();
    }

    // Returns null for an unknown rid or a non-container node. The caller must hold mutex_, since
    // the returned pointer points into nodes_.
    MenuNode* container(std::int64_t rid) {
        auto it = nodes_.find(rid);
        if (it == nodes_.end() || !is_container(it->second.kind)) return nullptr;
        return &it->second;
    }

    // The caller must hold mutex_, and the rid must exist, because `at` throws otherwise.
    nlohmann::json describe(std::int64_t rid) const {
        const auto& n = nodes_.at(rid);
        return nlohmann::json::array({rid, n.id, n.kind});
    }

    // Reads rid, then runs fn on that node under the lock, so fn must not take mutex_ itself.
    Reply with_node(Args& a, const std::function<Reply(MenuNode&)>& fn) {
        auto rid = a.integer({"rid"});
        if (!rid) return nlohmann::json();
        std::lock_guard lock(mutex_);
        auto it = nodes_.find(*rid);
        if (it == nodes_.end()) return Error{"menu item not found"};
        return fn(it->second);
    }

    // Copies a subtree depth-first and records each node's handler under its id. When ids repeat,
    // the last node visited decides the handler.
    std::vector<MenuItemSpec> specs(const std::vector<std::int64_t>& children,
                                    std::map<std::string, std::optional<Channel>>& handlers) {
        std::vector<MenuItemSpec> out;
        for (auto child : children) {
            const auto& n = nodes_.at(child);
            MenuItemSpec entry{n.id, n.text, n.enabled, n.separator, n.checked, {}};
            if (is_container(n.kind)) entry.submenu = specs(n.children, handlers);
            handlers[n.id] = n.handler;
            out.push_back(std::move(entry));
        }
        return out;
    }

    // Guards next_rid_ and nodes_.
    std::mutex mutex_;
    std::int64_t next_rid_ = 1;
    std::map<std::int64_t, MenuNode> nodes_;
};

}  // namespace

std::unique_ptr<Plugin> menu_plugin() {
    return std::make_unique<MenuPlugin>();
}

}  // namespace webview::plugins
