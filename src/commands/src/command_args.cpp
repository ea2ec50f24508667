/*
 * Reads string arguments out of a call's JSON args and words their errors. read_text_arg fetches
 * one member, and invalid_type_text describes a wrong value by its JSON type.
 */
#include "commands/command_args.hpp"

#include <fmt/format.h>

namespace vaskor::commands {

// The found value is named by its JSON type. For example 3 with "a string" gives "invalid type:
// integer `3`, expected a string", and a string is shown quoted through dump.
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected) {
    std::string found;
    switch (value.type()) {
        case nlohmann::json::value_t::null:
            found = "null";
            break;
        case nlohmann::json::value_t::boolean:
            found = fmt::format("boolean `{}`", value.get<bool>());
            break;
        case nlohmann::json::value_t::number_integer:
            found = fmt::format("integer `{}`", value.get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            found = fmt::format("integer `{}`", value.get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float:
            found = fmt::format("floating point `{}`", value.dump());
            break;
        case nlohmann::json::value_t::string:
            found = fmt::format("string {}", value.dump());
            break;
        case nlohmann::json::value_t::array:
            found = "sequence";
            break;
        // Objects land here, together with any other type not listed above.
        default:
            found = "map";
            break;
    }
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

Result<std::string, std::string> read_text_arg(const nlohmann::json& args, std::string_view command,
                                               std::string_view key) {
    const auto fail = [&](const std::string& reason) {
        return unexpected(
            fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason));
    };
    // Args that are not an object get the same missing-key text. For example print without msg
    // gives "invalid args `msg` for command `print`: command print missing required key msg".
    if (!args.is_object()) {
        return fail(fmt::format("command {} missing required key {}", command, key));
    }
    const auto found = args.find(key);
    if (found == args.end()) {
        return fail(fmt::format("command {} missing required key {}", command, key));
    }
    if (!found->is_string()) return fail(invalid_type_text(*found, "a string"));
    return found->get<std::string>();
}

}  // namespace vaskor::commands
