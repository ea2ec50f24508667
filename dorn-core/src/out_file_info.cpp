/*
 * Gives the reader's time-step series its labels and writes an OutFileInfo as JSON, each absent
 * time becoming null and each present one passing through finite_or_null; to_json_text dumps that
 * same object as compact text.
 */
#include "out_file_info.hpp"

namespace vaskor {

DataVector make_time_step_series() {
    return DataVector{"Run Time", "Simulation Time", "Wall Time", "s", "datetime"};
}

namespace {

nlohmann::ordered_json optional_seconds(const std::optional<double>& seconds) {
    if (!seconds) return nullptr;
    return finite_or_null(*seconds);
}

}  // namespace

// ordered_json keeps insertion order, so the keys always come out as start_time, end_time,
// time_steps, and time_steps is written through the JSON conversion of DataVector.
void to_json(nlohmann::ordered_json& out, const OutFileInfo& info) {
    out = nlohmann::ordered_json::object();
    out["start_time"] = optional_seconds(info.start_time);
    out["end_time"] = optional_seconds(info.end_time);
    out["time_steps"] = info.time_steps;
}

std::string to_json_text(const OutFileInfo& info) {
    return nlohmann::ordered_json(info).dump();
}

}  // namespace vaskor
