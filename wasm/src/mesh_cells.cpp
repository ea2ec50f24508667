#include "mesh_cells.hpp"

#include <vector>

#include "parse_u32.hpp"

namespace zarnex {
namespace {

// FDS gives a mesh without IJK 10 cells along each axis.
constexpr std::uint32_t default_cells = 10 * 10 * 10;

}  // namespace

Result<std::uint32_t, FdsParseError> count_mesh_cells(const Parameters& parameters,
                                                      Position group_position) {
    const auto ijk = parameters.find("IJK");
    if (ijk == parameters.end()) return default_cells;
    std::vector<std::uint32_t> values;
    for (const auto& token : ijk->second) {
        if (token.kind != TokenKind::Number) {
            return FdsParseError::analysis("ERROR: invalid token for IJK", token.position);
        }
        auto value = parse_u32(token.text);
        if (!value) return FdsParseError::analysis(value.error(), token.position);
        values.push_back(value.value());
    }
    if (values.size() != 3) {
        return FdsParseError::analysis("incorrect number of IJK parameters", group_position);
    }
    // Each product of two values fits in 64 bits; a first product too large
    // for 32 bits only matters when the last value is not zero.
    const std::uint64_t first = std::uint64_t{values[0]} * values[1];
    const std::uint64_t cells = first > UINT32_MAX && values[2] != 0 ? first : first * values[2];
    if (cells > UINT32_MAX) {
        return FdsParseError::analysis("number too large to fit in target type", group_position);
    }
    return static_cast<std::uint32_t>(cells);
}

}  // namespace zarnex
