#include "line_feeder.hpp"

#include <bit>
#include <cstring>
#include <string>

#include "line_masks.hpp"

namespace vaskor {

const char* LineFeeder::feed(const char* begin, const char* end) {
    const char* at = begin;
    while (end - at >= 64) {
        const LineMasks masks = classify_64(at);
        // Bits where a line starts; adding them to the space bits carries each through the
        // leading spaces of its line to the line's first other byte.
        const std::uint64_t starts = (masks.newline << 1) | (at_line_start_ ? 1U : 0U);
        const std::uint64_t sum = masks.space + starts;
        const bool carried_out = sum < starts;
        const std::uint64_t hits = sum & ~masks.space & masks.may_fit;
        if (hits == 0) {
            at_line_start_ = carried_out || (masks.newline >> 63) != 0;
            at += 64;
            continue;
        }
        const char* line = at + std::countr_zero(hits);
        const auto* newline =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        at_line_start_ = true;
        if (newline == nullptr) return line;
        rules_.take_line({line, static_cast<std::size_t>(newline - line)});
        at = newline + 1;
    }
    return at;
}

void LineFeeder::finish(const char* begin, const char* end) {
    // Line breaks after the data close the last line and fill the last 64 bytes.
    std::string rest{begin, end};
    rest.append(64, '\n');
    feed(rest.data(), rest.data() + rest.size());
}

}  // namespace vaskor
