// The four line patterns of an FDS .out file, searched anywhere in a trimmed line.
#pragma once

#include <re2/re2.h>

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

// Compiles the patterns when constructed. In the patterns "\s" is any Unicode white space and
// "\d" any Unicode decimal digit.
class OutPatterns {
  public:
    OutPatterns();
    OutPatterns(const OutPatterns&) = delete;
    OutPatterns& operator=(const OutPatterns&) = delete;

    // `start_time_string` of "Simulation Start Time \(s\)\s+(?P<start_time_string>.+)$".
    std::optional<std::string_view> match_start(std::string_view line) const;
    // `end_time_string` of "Simulation End Time \(s\)\s+(?P<end_time_string>.+)$".
    std::optional<std::string_view> match_end(std::string_view line) const;
    // "Time Step\s*(?P<time_step>\d+)\s+(?P<date_string>.+)$"
    std::optional<StepFields> match_step(std::string_view line) const;
    // "(Step Size|Time step)\s*:\s*(?P<step_size>[\d\.eE\-\+]+)\s*s,\s*Total [Tt]ime\s*:\s*
    //  (?P<total_time>[\d\.eE\-\+]+) s$"
    std::optional<SizeFields> match_size(std::string_view line) const;

    // The same two searches by the regular expressions alone.
    std::optional<StepFields> search_step(std::string_view line) const;
    std::optional<SizeFields> search_size(std::string_view line) const;

  private:
    RE2 start_;
    RE2 end_;
    RE2 step_;
    RE2 size_;
    int start_group_;
    int end_group_;
    int time_step_group_;
    int date_string_group_;
    int step_size_group_;
    int total_time_group_;
};

// Reads the lines as FDS writes them (ASCII, the match beginning at the line's start) without
// the regular expressions, giving the same fields. Returns nothing for any other line, which
// then has to be searched with the pattern.
std::optional<StepFields> quick_step_fields(std::string_view line);
std::optional<SizeFields> quick_size_fields(std::string_view line);

}  // namespace vaskor
