// Wall-clock stamps of FDS time-step lines, e.g. "March 20, 2024  11:53:22".
#pragma once

#include <optional>
#include <string_view>

#include "data_vector.hpp"

namespace vaskor {

// The layout "%B %e, %Y  %H:%M:%S" (English month name, day of month, four-digit year, blanks,
// 24-hour time); the whole text must be used.
std::optional<LocalDateTime> read_out_date_time(std::string_view text);

// The usual spelling only: full month name, one or two day digits, four year digits, blanks,
// two digits each for hour, minute and second. Returns nothing when the text is spelled in any
// other way or names no real time; read_out_date_time then reads it with the general parser.
std::optional<LocalDateTime> read_usual_out_date_time(std::string_view text);

// The general parser alone.
std::optional<LocalDateTime> read_out_date_time_by_pattern(std::string_view text);

}  // namespace vaskor
