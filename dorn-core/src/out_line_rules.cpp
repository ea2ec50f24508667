/*
 * Turns the lines of a .out file, one at a time, into an OutFileInfo. Each valid UTF-8 line is
 * trimmed and sent by its leading words to the start-time, end-time, step or step-size rule. A
 * step line only stores its wall-clock stamp as pending; the next size line that matches pairs it
 * with the total time as one series point and clears it. finish takes an rvalue and moves the
 * gathered result out.
 */
#include "out_line_rules.hpp"

#include <utility>

#include "decimal_number.hpp"
#include "out_date_time.hpp"
#include "utf8_text.hpp"

namespace vaskor {

// Both times start absent and the series starts empty with the reader's labels.
OutLineRules::OutLineRules() : info_{std::nullopt, std::nullopt, make_time_step_series()} {}

void OutLineRules::take_line(std::string_view raw) {
    // Lines that are not valid UTF-8 are dropped whole, which also keeps trim_white_space within
    // its precondition.
    if (!is_valid_utf8(raw)) return;
    const std::string_view line = trim_white_space(raw);
    if (line.starts_with("Simulation Start Time")) {
        if (const auto text = patterns_.match_start(line)) {
            if (const auto value = read_decimal_number(*text)) info_.start_time = *value;
        }
    } else if (line.starts_with("Simulation End Time")) {
        if (const auto text = patterns_.match_end(line)) {
            if (const auto value = read_decimal_number(*text)) info_.end_time = *value;
        }
    } else if (line.starts_with("Time Step")) {
        take_step(line);
    } else if (line.starts_with("Step Size") || line.starts_with("Time step")) {
        take_size(line);
    }
}

void OutLineRules::take_step(std::string_view line) {
    const auto fields = patterns_.match_step(line);
    // A step number too large for 64 bits drops the line even though the pattern matched; an
    // unreadable stamp leaves any earlier pending stamp in place.
    if (!fields || !read_unsigned_64(fields->time_step)) return;
    if (const auto when = read_out_date_time(fields->date_string)) pending_ = *when;
}

void OutLineRules::take_size(std::string_view line) {
    const auto fields = patterns_.match_size(line);
    if (!fields || !pending_) return;
    const auto total = read_decimal_number(fields->total_time);
    const auto step = read_decimal_number(fields->step_size);
    // The step size only has to read; it is not stored. The pending stamp is cleared even when a
    // number fails, so one stamp gives at most one point.
    if (total && step) info_.time_steps.insert_point({*total, *pending_});
    pending_.reset();
}

OutFileInfo OutLineRules::finish() && {
    return std::move(info_);
}

}  // namespace vaskor
