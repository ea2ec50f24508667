#pragma once
// Reading a command's arguments from the page's JSON object.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "result.hpp"

namespace vaskor::commands {

// The text (or path) under `key`. A missing key fails with
// "invalid args `{key}` for command `{command}`: command {command} missing
// required key {key}"; a value that is not a string with the same form
// ending in the reader's "invalid type: ..., expected a string".
Result<std::string, std::string> read_text_arg(const nlohmann::json& args, std::string_view command,
                                               std::string_view key);

// "invalid type: integer `5`, expected a string" and the like.
std::string invalid_type_text(const nlohmann::json& value, std::string_view expected);

}  // namespace vaskor::commands
