/*
 * Formats a JSON error as its message, adding line and column when known.
 */
#include "json_error.hpp"

namespace vaskor::cli {

std::string JsonError::to_string() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace vaskor::cli
