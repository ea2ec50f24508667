/*
 * Parses one namelist group's tokens into a map from parameter name to value tokens. GroupParser
 * drops trivia, expects '&' and a group name, then reads name = values pairs until the slash. A
 * value list ends where the next name followed by '=' begins, so values need no separating commas.
 * The parser keeps pointers into the group's tokens, and parameters() parses afresh on every call.
 */
#include "namelist_group.hpp"

#include <cstddef>

namespace zarnex {
namespace {

Result<Parameters, NamelistError> parse_error(const char* message, Position position) {
    return NamelistError{NamelistError::Kind::Parse, message, position};
}

class GroupParser {
  public:
    explicit GroupParser(const std::vector<Token>& tokens) {
        for (const auto& token : tokens) {
            if (!token.is_trivia()) tokens_.push_back(&token);
        }
        // For each token, the first closing bracket at or after it, so that
        // looking past an index costs one step however long the group is.
        next_close_.assign(tokens_.size(), tokens_.size());
        std::size_t close = tokens_.size();
        // Scanning backwards, the non-trivia tokens "A ( 1 ) =" give next_close_ [3,3,3,3,5];
        // index 4 has no later ')' and holds the size.
        for (std::size_t i = tokens_.size(); i-- > 0;) {
            if (tokens_[i]->is_punctuation(')')) close = i;
            next_close_[i] = close;
        }
    }

    Result<Parameters, NamelistError> parse() {
        // ended_early reads tokens_.back(), so an empty group is reported here, with no position.
        if (tokens_.empty()) {
            return NamelistError{NamelistError::Kind::Parse,
                                 "namelist ended early with insufficient tokens", std::nullopt};
        }
        if (!tokens_[0]->is_punctuation('&')) {
            return parse_error("no ampersand at the beginning of namelist", tokens_[0]->position);
        }
        if (tokens_.size() < 2) return ended_early();
        if (tokens_[1]->kind != TokenKind::Identifier) {
            return parse_error("invalid parameter name", tokens_[1]->position);
        }
        Parameters parameters;
        std::size_t i = 2;
        while (true) {
            // Running out of tokens before a slash means the group was never closed.
            if (i == tokens_.size()) return ended_early();
            const Token& token = *tokens_[i];
            if (token.is_punctuation('/')) return parameters;
            // Commas between parameters are skipped, so "&MESH ,IJK=1 /" parses.
            if (token.is_punctuation(',')) {
                ++i;
                continue;
            }
            std::string name;
            if (auto error = read_name(i, name)) return *error;
            if (i == tokens_.size()) return ended_early();
            if (!tokens_[i]->is_punctuation('=')) {
                return parse_error("no equals succeeding the parameter name", tokens_[i]->position);
            }
            ++i;
            std::vector<Token> values;
            // "IJK=10,20,30 XB=1" gives IJK the values 10, 20 and 30, with the commas dropped; "A=
            // /" gives A an empty list.
            while (i < tokens_.size() && !tokens_[i]->is_punctuation('/') && !starts_parameter(i)) {
                if (!tokens_[i]->is_punctuation(',')) values.push_back(*tokens_[i]);
                ++i;
            }
            // A repeated name replaces the earlier values.
            parameters.insert_or_assign(std::move(name), std::move(values));
        }
    }

  private:
    Result<Parameters, NamelistError> ended_early() const {
        return parse_error("namelist ended early with insufficient tokens",
                           tokens_.back()->position);
    }

    // The name at `i` with its optional index "(1,2)" or "(1:3)"; `i` moves
    // past it.
    std::optional<NamelistError> read_name(std::size_t& i, std::string& name) const {
        if (tokens_[i]->kind != TokenKind::Identifier) {
            return NamelistError{NamelistError::Kind::Parse, "invalid parameter name",
                                 tokens_[i]->position};
        }
        name = tokens_[i]->text;
        ++i;
        if (i == tokens_.size() || !tokens_[i]->is_punctuation('(')) return std::nullopt;
        name += '(';
        for (++i; i < tokens_.size(); ++i) {
            const Token& part = *tokens_[i];
            if (part.is_punctuation(')')) {
                name += ')';
                ++i;
                return std::nullopt;
            }
            if (part.kind != TokenKind::Number && !part.is_punctuation(',') &&
                !part.is_punctuation(':')) {
                return NamelistError{NamelistError::Kind::Parse, "invalid parameter name",
                                     part.position};
            }
            // The index is rebuilt from its token texts without trivia, so "MATL_ID ( 1 , 2 )"
            // becomes "MATL_ID(1,2)".
            name += part.text;
        }
        // i equals the size here, and the caller's check after read_name reports the early end.
        return std::nullopt;  // the caller reports the early end
    }

    // A token followed by an equals sign (after an optional index) is where
    // the next parameter's name stands; so is a stray equals sign. Any other
    // token is a value.
    bool starts_parameter(std::size_t i) const {
        // A stray '=' counts as a name start, so the value loop stops and read_name reports
        // "invalid parameter name".
        if (tokens_[i]->is_punctuation('=')) return true;
        ++i;
        // With no later ')', next_close_ holds the size and i becomes size + 1, so the check below
        // fails and the token counts as a value.
        if (i < tokens_.size() && tokens_[i]->is_punctuation('(')) i = next_close_[i] + 1;
        return i < tokens_.size() && tokens_[i]->is_punctuation('=');
    }

    std::vector<const Token*> tokens_;
    std::vector<std::size_t> next_close_;
};

}  // namespace

Result<Parameters, NamelistError> NamelistGroup::parameters() const {
    return GroupParser(tokens).parse();
}

}  // namespace zarnex
