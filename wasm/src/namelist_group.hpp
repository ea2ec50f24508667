#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "namelist_error.hpp"
#include "namelist_token.hpp"
#include "result.hpp"

namespace zarnex {

// Each parameter name, exactly as written (with its index, if any, as in
// "MATL_ID(1,2)"), to its value tokens in order. A name given twice keeps
// the later values.
using Parameters = std::map<std::string, std::vector<Token>, std::less<>>;

// One namelist group as the reader found it: every token from the opening
// ampersand up to and including the closing slash (absent when the group
// was not closed).
struct NamelistGroup {
    std::vector<Token> tokens;

    Position position() const { return tokens.empty() ? Position{} : tokens.front().position; }
    // Whether the group's name, the token after the ampersand, is exactly `name`.
    bool is_named(std::string_view name) const {
        return tokens.size() >= 2 && tokens[1].kind == TokenKind::Identifier &&
               tokens[1].text == name;
    }
    Result<Parameters, NamelistError> parameters() const;
};

}  // namespace zarnex
