#pragma once

#include <optional>
#include <string>
#include <utility>

#include "namelist_error.hpp"
#include "namelist_token.hpp"

namespace zarnex {

// The library's error: one of the reader's errors, an error of the analysis
// (with the position of the mesh group or of the offending token where the
// message refers to one), or a fault of the input text (no position). Its
// display text is the inner message, unchanged.
struct FdsParseError {
    enum class Kind { Tokenize, Parse, Analysis, Input };
    Kind kind;
    std::string message;
    std::optional<Position> position;

    // An error of the analysis at the mesh or value it refers to.
    static FdsParseError analysis(std::string message, Position position) {
        return {Kind::Analysis, std::move(message), position};
    }

    static FdsParseError from(const NamelistError& error) {
        const Kind kind =
            error.kind == NamelistError::Kind::Tokenize ? Kind::Tokenize : Kind::Parse;
        return {kind, error.message, error.position};
    }

    const std::string& display() const { return message; }
};

}  // namespace zarnex
