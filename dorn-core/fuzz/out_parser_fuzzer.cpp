// Feeds arbitrary bytes to the .out reader in pieces and checks what must hold for any input:
// the piece size does not change the result, handing every line to the rules one by one gives
// the same result (so the 64-byte line scan passes over no line that counts), the series stays
// in order, the JSON reads back, and the quick line readings agree with the regular expressions
// and the date pattern.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "out_date_time.hpp"
#include "out_line_rules.hpp"
#include "out_parser.hpp"
#include "out_patterns.hpp"
#include "utf8_text.hpp"

namespace {

using namespace vaskor;

OutFileInfo parse_in_pieces(std::string_view text, std::size_t piece) {
    std::size_t at = 0;
    return parse_out_stream([&](std::span<char> buffer) -> std::optional<std::size_t> {
        const std::size_t n = std::min({piece, buffer.size(), text.size() - at});
        std::memcpy(buffer.data(), text.data() + at, n);
        at += n;
        return n;
    });
}

void check(bool ok) {
    if (!ok) std::abort();
}

void check_line(OutPatterns& patterns, std::string_view raw) {
    if (!is_valid_utf8(raw)) return;
    const std::string_view line = trim_white_space(raw);
    if (const auto quick = quick_step_fields(line)) {
        check(quick == patterns.search_step(line));
    }
    if (const auto quick = quick_size_fields(line)) {
        check(quick == patterns.search_size(line));
    }
    if (const auto step = patterns.search_step(line)) {
        if (const auto usual = read_usual_out_date_time(step->date_string)) {
            check(usual == read_out_date_time_by_pattern(step->date_string));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 97;
    const std::string_view text{reinterpret_cast<const char*>(data) + 1, size - 1};

    const OutFileInfo whole = parse_in_pieces(text, text.size() + 1);
    const std::string json = to_json_text(whole);
    check(to_json_text(parse_in_pieces(text, piece)) == json);

    const auto& values = whole.time_steps.values();
    check(std::is_sorted(values.begin(), values.end(),
                         [](const DataPoint& a, const DataPoint& b) { return a.x < b.x; }));
    check(nlohmann::ordered_json::parse(json).dump() == json);

    static OutPatterns patterns;
    OutLineRules every_line;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        check_line(patterns, text.substr(begin, end - begin));
        every_line.take_line(text.substr(begin, end - begin));
        begin = end + 1;
    }
    check(to_json_text(std::move(every_line).finish()) == json);
    return 0;
}
