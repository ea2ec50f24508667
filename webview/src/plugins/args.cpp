/*
 * Reads members of a command's JSON argument object by key path and checks their types. Each
 * reader builds the dotted name of the path through find, then passes the found node to typed or
 * checks it itself. Every failure goes through fail, which keeps only the first error text, so
 * later reads cannot replace it. ok and error report that first failure.
 */
#include "args.hpp"

namespace webview::plugins {

const nlohmann::json* Args::find(std::initializer_list<std::string_view> path,
                                 std::string& name) const {
    const nlohmann::json* node = &args_;
    for (auto key : path) {
        // The name grows with each key even when the walk stops early. A missing
        // {"options","baseDir"} is reported as "options" when options is absent, and as
        // "options.baseDir" when only baseDir is.
        if (!name.empty()) name += ".";
        name += key;
        if (!node->is_object()) return nullptr;
        const auto it = node->find(std::string(key));
        // A member that is JSON null counts as missing, so null for a required key is reported as
        // missing, not as a wrong type.
        if (it == node->end() || it->is_null()) return nullptr;
        node = &*it;
    }
    return node;
}

const nlohmann::json* Args::raw(std::initializer_list<std::string_view> path) const {
    std::string name;
    return find(path, name);
}

void Args::fail(std::string_view key, std::string_view reason) {
    if (!error_) {
        error_ = "invalid args `" + std::string(key) + "` for command `" + command_ +
                 "`: " + std::string(reason);
    }
}

namespace {

// One typed member: missing (an error when required), of the wrong type (an
// error), or its value.
template <class T, class IsType>
std::optional<T> typed(Args& a, const nlohmann::json* v, const std::string& name, bool required,
                       IsType is_type, std::string_view type_name) {
    if (!v) {
        // The name appears twice in the text; a missing "path" ends with "`path` for command ...:
        // missing required key path".
        if (required) a.fail(name, "missing required key " + name);
        return std::nullopt;
    }
    if (!is_type(*v)) {
        a.fail(name, "invalid type: expected " + std::string(type_name));
        return std::nullopt;
    }
    // The type was checked above, so the conversion here does not meet a mismatched JSON type.
    return v->get<T>();
}

}  // namespace

std::optional<std::string> Args::string(std::initializer_list<std::string_view> path,
                                        bool required) {
    std::string name;
    const auto* v = find(path, name);
    return typed<std::string>(
        *this, v, name, required, [](const nlohmann::json& j) { return j.is_string(); },
        "a string");
}

std::optional<bool> Args::boolean(std::initializer_list<std::string_view> path, bool fallback) {
    std::string name;
    const auto* v = find(path, name);
    // An absent or null member gives the fallback without an error, but a present member of
    // another type still fails.
    if (!v) return fallback;
    return typed<bool>(
        *this, v, name, true, [](const nlohmann::json& j) { return j.is_boolean(); }, "a boolean");
}

std::optional<std::int64_t> Args::integer(std::initializer_list<std::string_view> path,
                                          bool required) {
    std::string name;
    const auto* v = find(path, name);
    return typed<std::int64_t>(
        *this, v, name, required, [](const nlohmann::json& j) { return j.is_number_integer(); },
        "an integer");
}

std::optional<double> Args::number(std::initializer_list<std::string_view> path, bool required) {
    std::string name;
    const auto* v = find(path, name);
    // is_number accepts integers too, so 3 reads as 3.0.
    return typed<double>(
        *this, v, name, required, [](const nlohmann::json& j) { return j.is_number(); },
        "a number");
}

std::optional<std::vector<std::string>> Args::strings(std::initializer_list<std::string_view> path,
                                                      bool required) {
    std::string name;
    const auto* v = find(path, name);
    if (!v) {
        if (required) fail(name, "missing required key " + name);
        return std::nullopt;
    }
    if (!v->is_array()) {
        fail(name, "invalid type: expected a list of strings");
        return std::nullopt;
    }
    std::vector<std::string> out;
    // One non-string item rejects the whole list instead of being skipped. An empty array gives an
    // empty vector.
    for (const auto& item : *v) {
        if (!item.is_string()) {
            fail(name, "invalid type: expected a list of strings");
            return std::nullopt;
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::string unsupported_text(std::string_view command) {
    return std::string(command) + " is not supported on this platform";
}

}  // namespace webview::plugins
