#include "mesh_cells.hpp"

#include <vector>

#include "parse_u32.hpp"

namespace zarnex {
namespace {

FdsParseError analysis_error(std::string message, Position position) {
    return {FdsParseError::Kind::Analysis, std::move(message), position};
}

}  // namespace

Result<std::uint32_t, FdsParseError> count_mesh_cells(const Parameters& parameters,
                                                      Position group_position) {
    const auto ijk = parameters.find("IJK");
    if (ijk == parameters.end()) return analysis_error("no IJK parameter for mesh", group_position);
    std::vector<std::uint32_t> values;
    for (const auto& token : ijk->second) {
        if (token.kind != TokenKind::Number) {
            return analysis_error("ERROR: invalid token for IJK", token.position);
        }
        auto value = parse_u32(token.text);
        if (!value) return analysis_error(value.error(), token.position);
        values.push_back(value.value());
    }
    if (values.size() != 3) {
        return analysis_error("incorrect number of IJK parameters", group_position);
    }
    // Each product of two values fits in 64 bits; a first product too large
    // for 32 bits only matters when the last value is not zero.
    const std::uint64_t first = std::uint64_t{values[0]} * values[1];
    const std::uint64_t cells = first > UINT32_MAX && values[2] != 0 ? first : first * values[2];
    if (cells > UINT32_MAX) {
        return analysis_error("number too large to fit in target type", group_position);
    }
    return static_cast<std::uint32_t>(cells);
}

}  // namespace zarnex
