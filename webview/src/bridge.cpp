#include "bridge.hpp"

#include <array>
#include <limits>
#include <random>

namespace webview {

namespace {

// "a string", "a list", ... for the error text of a value of the wrong kind.
std::string json_kind(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::string:
            return "a string";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::boolean:
            return "a boolean";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "a number";
        default:
            return std::string("a ") + value.type_name();
    }
}

struct NulText {
    std::string where;  // "path", "options.title", "paths[1]"
    std::size_t byte = 0;
};

// The first text in `value` (a member's name or a string, at any depth) that
// holds a NUL character.
std::optional<NulText> find_nul_text(const nlohmann::json& value, const std::string& where) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const auto nul = text.find('\0');
        if (nul != std::string::npos) return NulText{where, nul};
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const std::string inner = where.empty() ? key : where + "." + key;
            const auto nul = key.find('\0');
            if (nul != std::string::npos) {
                // The name as far as it can be shown.
                return NulText{inner.substr(0, inner.size() - key.size() + nul) + "\\0", nul};
            }
            if (auto found = find_nul_text(member, inner)) return found;
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (auto found = find_nul_text(value[i], where + "[" + std::to_string(i) + "]")) {
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

Expected<BridgeCall> parse_bridge_call(std::string_view message) {
    nlohmann::json doc = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return Error{"bridge message is not a JSON object"};
    BridgeCall call;
    const auto id = doc.find("id");
    if (id == doc.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() == 0) {
        return Error{"bridge message has no call id"};
    }
    call.id = id->get<std::uint64_t>();
    const auto cmd = doc.find("cmd");
    if (cmd == doc.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return Error{"bridge message has no command name"};
    }
    call.command = cmd->get<std::string>();
    if (const auto page = doc.find("page"); page != doc.end() && page->is_string()) {
        call.page = page->get<std::string>();
    }
    if (const auto key = doc.find("key"); key != doc.end() && key->is_string()) {
        call.key = key->get<std::string>();
    }
    const auto args = doc.find("args");
    if (args == doc.end() || args->is_null()) {
        call.args = nlohmann::json::object();
    } else if (args->is_object()) {
        // A NUL would cut a path (or any text handed to the system) short
        // without a word; no command takes one, so the call is refused here,
        // before any command reads its arguments.
        if (auto nul = find_nul_text(*args, "")) {
            call.args = nlohmann::json::object();
            call.args_error = "invalid args `" + nul->where + "` for command `" + call.command +
                              "`: the text holds a NUL character at byte " +
                              std::to_string(nul->byte);
        } else {
            call.args = std::move(*args);
        }
    } else {
        call.args = nlohmann::json::object();
        call.args_error = "invalid args for command `" + call.command +
                          "`: expected a JSON object, found " + json_kind(*args);
    }
    return call;
}

std::string new_bridge_key() {
    std::random_device device;
    std::string key;
    static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                               '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = device();
        for (int j = 0; j < 8; ++j) {
            key.push_back(kHex[word & 0xF]);
            word >>= 4;
        }
    }
    return key;
}

namespace {

// Compact JSON text; invalid UTF-8 is replaced rather than failing the answer.
std::string compact_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string to_script_literal(const nlohmann::json& value) {
    return json_text_literal(compact_text(value));
}

std::string json_text_literal(std::string_view json_text) {
    // "<" is escaped so that no text can close a script element; in valid
    // JSON it only occurs inside strings, where the escape reads the same.
    std::string out;
    out.reserve(json_text.size());
    for (char c : json_text) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string answer_script(std::uint64_t id, std::string_view page, const Answer& answer) {
    return "window.__VASKOR__&&window.__VASKOR__.__answer(" + std::to_string(id) + "," +
           (answer.ok ? "true" : "false") + "," +
           (answer.json_text ? json_text_literal(*answer.json_text)
                             : to_script_literal(answer.value)) +
           "," + to_script_literal(nlohmann::json(std::string(page))) + ")";
}

std::string event_script(std::string_view event, const nlohmann::json& payload) {
    return event_text_script(event, compact_text(payload));
}

std::string event_text_script(std::string_view event, std::string_view payload_text) {
    return "window.__VASKOR__&&window.__VASKOR__.__event(" +
           to_script_literal(nlohmann::json(std::string(event))) + "," +
           json_text_literal(payload_text) + ")";
}

std::string origin_guarded_script(std::string_view origin, const std::string& script) {
    return "location.origin===" + to_script_literal(nlohmann::json(std::string(origin))) + "&&" +
           script;
}

std::string channel_script(std::uint64_t channel, std::string_view page,
                           const nlohmann::json& message) {
    return "window.__VASKOR__&&window.__VASKOR__.__channel(" + std::to_string(channel) + "," +
           to_script_literal(message) + "," + to_script_literal(nlohmann::json(std::string(page))) +
           ")";
}

}  // namespace webview
