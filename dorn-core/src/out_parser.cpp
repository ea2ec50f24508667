#include "out_parser.hpp"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "out_line_rules.hpp"

namespace vaskor {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// Splits blocks of bytes into lines and hands the rules those that may fit one. Lines are
// passed over without being held, so memory grows only with the longest line that is kept.
class LineFeeder {
  public:
    explicit LineFeeder(OutLineRules& rules) : rules_(rules) {}

    // Takes the complete lines in [begin, end); returns where the unfinished rest starts.
    const char* feed(const char* begin, const char* end) {
        while (begin < end) {
            if (skipping_) {
                const auto* newline = static_cast<const char*>(
                    std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
                if (newline == nullptr) return end;
                begin = newline + 1;
                skipping_ = false;
                continue;
            }
            // Leading ASCII blanks go: the rules trim them anyway.
            while (begin < end && is_blank(*begin)) ++begin;
            if (begin == end) return end;
            if (*begin == '\n') {
                ++begin;
                continue;
            }
            if (!OutLineRules::may_fit(*begin)) {
                skipping_ = true;
                continue;
            }
            const auto* newline = static_cast<const char*>(
                std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
            if (newline == nullptr) return begin;
            rules_.take_line({begin, static_cast<std::size_t>(newline - begin)});
            begin = newline + 1;
        }
        return end;
    }

    // The last line, which has no line break.
    void finish(const char* begin, const char* end) {
        if (!skipping_ && begin < end) {
            rules_.take_line({begin, static_cast<std::size_t>(end - begin)});
        }
    }

  private:
    OutLineRules& rules_;
    bool skipping_ = false;
};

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
            // A read error: the line being read is incomplete and is dropped.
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
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), handle);
        if (got == 0 && std::ferror(handle) != 0) return std::nullopt;
        return got;
    });
}

}  // namespace vaskor
