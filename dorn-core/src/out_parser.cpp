#include "out_parser.hpp"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "line_feeder.hpp"
#include "out_line_rules.hpp"

namespace vaskor {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

OutFileInfo parse_out_stream(const ReadBlock& read) {
    OutLineRules rules;
    LineFeeder feeder{rules};
    std::vector<char> buffer(kBlockSize);
    std::size_t begin = 0;
    std::size_t end = 0;
    for (;;) {
        const char* rest = feeder.feed(buffer.data() + begin, buffer.data() + end);
        begin = static_cast<std::size_t>(rest - buffer.data());
        if (begin > 0) {
            std::memmove(buffer.data(), buffer.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        if (end == buffer.size()) buffer.resize(buffer.size() * 2);
        const auto got = read(std::span<char>{buffer.data() + end, buffer.size() - end});
        if (!got) {
            // A read error: the complete lines still waiting are taken, the line being read is
            // dropped.
            const std::string_view waiting{buffer.data(), end};
            const auto last_break = waiting.rfind('\n');
            if (last_break != std::string_view::npos) {
                feeder.finish(buffer.data(), buffer.data() + last_break);
            }
            return std::move(rules).finish();
        }
        if (*got == 0) break;
        end += *got;
    }
    feeder.finish(buffer.data(), buffer.data() + end);
    return std::move(rules).finish();
}

OutFileInfo parse_out_file(OutFile file) {
    if (!file) return OutLineRules{}.finish();
    std::FILE* const handle = file.get();
    return parse_out_stream([handle](std::span<char> buffer) -> std::optional<std::size_t> {
        // A read that failed after handing over some bytes leaves the error flag set; the
        // reading ends there even if the device would deliver more.
        if (std::ferror(handle) != 0) return std::nullopt;
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), handle);
        if (got == 0 && std::ferror(handle) != 0) return std::nullopt;
        return got;
    });
}

}  // namespace vaskor
