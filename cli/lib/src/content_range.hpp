#pragma once
// Reading of the "Content-Range" header of a ranged answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vaskor::cli {

struct ContentRangeBytes {
    std::uint64_t first_byte = 0;
    std::uint64_t last_byte = 0;
    std::uint64_t complete_length = 0;
    bool operator==(const ContentRangeBytes&) const = default;
};

struct ContentRangeUnbound {
    std::uint64_t first_byte = 0;
    std::uint64_t last_byte = 0;
    bool operator==(const ContentRangeUnbound&) const = default;
};

struct ContentRangeUnsatisfied {
    std::uint64_t complete_length = 0;
    bool operator==(const ContentRangeUnsatisfied&) const = default;
};

using ContentRange = std::variant<ContentRangeBytes, ContentRangeUnbound, ContentRangeUnsatisfied>;

// "bytes 0-499/500" -> Bytes, "bytes 0-499/*" -> UnboundBytes,
// "bytes */500" -> Unsatisfied; anything malformed -> no value.
std::optional<ContentRange> parse_content_range(std::string_view value);

// The debug form written to the console, e.g. "None" or
// "Some(Unsatisfied(ContentRangeUnsatisfied { complete_length: 500 }))".
std::string content_range_debug(const std::optional<ContentRange>& range);

}  // namespace vaskor::cli
