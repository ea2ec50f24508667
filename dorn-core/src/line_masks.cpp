/*
 * Builds the three masks one byte at a time, bit i for byte i; classify_64 must return exactly the
 * same masks.
 */
#include "line_masks.hpp"

namespace vaskor {

LineMasks classify_64_bytewise(const char* bytes) {
    LineMasks masks;
    for (unsigned i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (c == '\n') masks.newline |= bit;
        if (c == ' ') masks.space |= bit;
        if (c == 'S' || c == 'T' || (c < 0x20 && c != '\n') || c >= 0x80) masks.may_fit |= bit;
    }
    return masks;
}

}  // namespace vaskor
