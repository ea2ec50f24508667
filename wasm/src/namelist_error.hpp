#pragma once

#include <optional>
#include <string>

#include "namelist_token.hpp"

namespace zarnex {

// An error of the namelist reader: either its tokenizer or the parse of a
// group into parameters. The message is shown to the user unchanged.
struct NamelistError {
    enum class Kind { Tokenize, Parse };
    Kind kind;
    std::string message;
    std::optional<Position> position;
};

}  // namespace zarnex
