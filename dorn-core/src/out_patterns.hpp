// The four line patterns of an FDS .out file, searched anywhere in a trimmed line.
#pragma once

#include <re2/re2.h>

#include <array>
#include <memory>
#include <optional>
#include <string_view>

namespace vaskor {

struct StepFields {
    std::string_view time_step;
    std::string_view date_string;
    friend bool operator==(const StepFields&, const StepFields&) = default;
};

struct SizeFields {
    std::string_view step_size;
    std::string_view total_time;
    friend bool operator==(const SizeFields&, const SizeFields&) = default;
};

// Holds the four patterns of one reading, each compiled when first needed. In the patterns "\s"
// is any Unicode white space and "\d" any Unicode decimal digit.
class OutPatterns {
  public:
    OutPatterns();
    OutPatterns(const OutPatterns&) = delete;
    OutPatterns& operator=(const OutPatterns&) = delete;

    // `start_time_string` of "Simulation Start Time \(s\)\s+(?P<start_time_string>.+)$".
    std::optional<std::string_view> match_start(std::string_view line);
    // `end_time_string` of "Simulation End Time \(s\)\s+(?P<end_time_string>.+)$".
    std::optional<std::string_view> match_end(std::string_view line);
    // "Time Step\s*(?P<time_step>\d+)\s+(?P<date_string>.+)$"
    std::optional<StepFields> match_step(std::string_view line);
    // "(Step Size|Time step)\s*:\s*(?P<step_size>[\d\.eE\-\+]+)\s*s,\s*Total [Tt]ime\s*:\s*
    //  (?P<total_time>[\d\.eE\-\+]+) s$"
    std::optional<SizeFields> match_size(std::string_view line);

    // The same two searches by the regular expressions alone.
    std::optional<StepFields> search_step(std::string_view line);
    std::optional<SizeFields> search_size(std::string_view line);

    // One pattern and the numbers of its named groups, compiled on first use.
    class Pattern {
      public:
        Pattern(const char* source, std::array<const char*, 2> group_names);
        // The named groups of the leftmost match, or nothing.
        std::optional<std::array<std::string_view, 2>> search(std::string_view line);

      private:
        const char* source_;
        std::array<const char*, 2> group_names_;
        std::unique_ptr<RE2> compiled_;
        std::array<int, 2> groups_{};
    };

  private:
    Pattern start_;
    Pattern end_;
    Pattern step_;
    Pattern size_;
};

// Reads the lines as FDS writes them (ASCII, the match beginning at the line's start) without
// the regular expressions, giving the same fields. Returns nothing for any other line, which
// then has to be searched with the pattern.
std::optional<StepFields> quick_step_fields(std::string_view line);
std::optional<SizeFields> quick_size_fields(std::string_view line);

}  // namespace vaskor
