#include "mult_groups.hpp"

#include <optional>

namespace zarnex {
namespace {

// The text of a quoted string without its quotes, a doubled quote read as
// one, and without trailing blanks (Fortran compares texts as if padded
// with blanks).
std::string unquoted(const Token& token) {
    const char quote = token.text.front();
    std::string text;
    for (std::size_t k = 1; k + 1 < token.text.size(); ++k) {
        text += token.text[k];
        if (token.text[k] == quote) ++k;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The one quoted string of a parameter's values, or none.
std::optional<std::string> one_string(const std::vector<Token>& values) {
    if (values.size() != 1 || values.front().kind != TokenKind::QuotedString) return std::nullopt;
    return unquoted(values.front());
}

}  // namespace

Result<MultGroups, FdsParseError> MultGroups::read(const std::vector<NamelistGroup>& groups) {
    MultGroups mults;
    for (const auto& group : groups) {
        if (!group.is_named("MULT")) continue;
        auto parameters = group.parameters();
        if (!parameters) return FdsParseError::from(parameters.error());
        const auto id = parameters.value().find("ID");
        if (id == parameters.value().end()) continue;
        if (auto text = one_string(id->second)) {
            mults.by_id_.try_emplace(std::move(*text),
                                     MultGroup{std::move(parameters).value(), group.position()});
        }
    }
    return mults;
}

Result<const MultGroup*, FdsParseError> MultGroups::named_by(const std::vector<Token>& mult_id,
                                                             Position mesh_position) const {
    const auto id = one_string(mult_id);
    if (!id) {
        return FdsParseError::analysis("ERROR: invalid token for MULT_ID",
                                       mult_id.empty() ? mesh_position : mult_id.front().position);
    }
    const auto found = by_id_.find(*id);
    if (found == by_id_.end()) {
        return FdsParseError::analysis("MULT_ID '" + *id + "' names no MULT group",
                                       mult_id.front().position);
    }
    return &found->second;
}

}  // namespace zarnex
