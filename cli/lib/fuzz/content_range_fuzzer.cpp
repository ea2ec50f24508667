// Content-Range reading: never crashes, and what it accepts is consistent.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content_range.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vaskor::cli;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto range = parse_content_range(text);
    // An accepted header must begin with "bytes" and its range must be ordered, with the complete
    // length beyond the last byte. First 0, last 9 and length 10 pass; a length of 9 would abort.
    if (range) {
        if (!text.starts_with("bytes")) std::abort();
        if (const auto* b = std::get_if<ContentRangeBytes>(&*range)) {
            if (b->last_byte < b->first_byte || b->complete_length <= b->last_byte) std::abort();
        }
        if (const auto* u = std::get_if<ContentRangeUnbound>(&*range)) {
            if (u->last_byte < u->first_byte) std::abort();
        }
    }
    (void)content_range_debug(range);
    return 0;
}
