// What the .out reader extracts: start and end time and the series of time steps.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "data_vector.hpp"

namespace vaskor {

struct OutFileInfo {
    std::optional<double> start_time;  // seconds
    std::optional<double> end_time;    // seconds
    // x: simulated time in seconds, y: wall-clock date and time of the step.
    DataVector time_steps;

    friend bool operator==(const OutFileInfo&, const OutFileInfo&) = default;
};

// The series labels the reader uses, in field order.
DataVector make_time_step_series();

// {"start_time": number or null, "end_time": number or null, "time_steps": {...}}; a time that
// is absent or not finite is null.
void to_json(nlohmann::ordered_json& out, const OutFileInfo& info);

// The same as compact JSON text.
std::string to_json_text(const OutFileInfo& info);

}  // namespace vaskor
