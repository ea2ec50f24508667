#pragma once
// The error of the strict JSON reader: a message and where it was found.

#include <cstddef>
#include <string>

namespace vaskor::cli {

struct JsonError {
    std::string message;
    // 1-based line; the column counts the bytes of that line consumed when
    // the fault was found. Line 0 means no position (an input failure).
    std::size_t line = 0;
    std::size_t column = 0;

    // "<message> at line L column C" (the message alone without a position).
    std::string to_string() const;

    friend bool operator==(const JsonError&, const JsonError&) = default;
};

}  // namespace vaskor::cli
