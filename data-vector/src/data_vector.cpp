#include "data_vector.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vaskor {

DataVector::DataVector(std::string name, std::string x_units, std::string x_name,
                       std::string y_units, std::string y_name)
    : name_(std::move(name)),
      x_units_(std::move(x_units)),
      x_name_(std::move(x_name)),
      y_units_(std::move(y_units)),
      y_name_(std::move(y_name)) {}

namespace {

// Small series grow in small steps; a long one moves at once to a large block, which then
// doubles.
constexpr std::size_t kSmallPoints = 4096;
constexpr std::size_t kLargePoints = kLargeBlockBytes / sizeof(DataPoint);

std::size_t next_capacity(std::size_t capacity) {
    if (capacity < 16) return 16;
    if (capacity < kSmallPoints) return capacity * 2;
    return std::max(capacity * 2, kLargePoints);
}

}  // namespace

void DataVector::insert_point(DataPoint point) {
    if (values_.size() == values_.capacity()) values_.reserve(next_capacity(values_.capacity()));
    if (values_.empty() || !(point.x < values_.back().x)) {
        values_.push_back(point);
        return;
    }
    // Points whose x is not a number may sit anywhere, so this is a plain scan rather than a
    // binary search; it only runs for points that arrive out of order.
    const auto at = std::find_if(values_.begin(), values_.end(),
                                 [&](const DataPoint& p) { return p.x > point.x; });
    values_.insert(at, point);
}

std::string format_local_date_time(LocalDateTime value) {
    const auto day = date::floor<date::days>(value);
    const date::year_month_day ymd{day};
    const date::hh_mm_ss<std::chrono::seconds> time{value - day};
    const int year = static_cast<int>(ymd.year());
    const char* sign = (year < 0) ? "-" : (year > 9999 ? "+" : "");
    return fmt::format("{}{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", sign, std::abs(year),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       time.hours().count(), time.minutes().count(), time.seconds().count());
}

nlohmann::ordered_json finite_or_null(double value) {
    if (!std::isfinite(value)) {
        return nullptr;
    }
    return value;
}

void to_json(nlohmann::ordered_json& out, const DataPoint& point) {
    out = nlohmann::ordered_json::object();
    out["x"] = finite_or_null(point.x);
    out["y"] = format_local_date_time(point.y);
}

void to_json(nlohmann::ordered_json& out, const DataVector& series) {
    out = nlohmann::ordered_json::object();
    out["name"] = series.name();
    out["x_units"] = series.x_units();
    out["x_name"] = series.x_name();
    out["y_units"] = series.y_units();
    out["y_name"] = series.y_name();
    auto& values = out["values"] = nlohmann::ordered_json::array();
    for (const auto& point : series.values()) {
        values.push_back(point);
    }
}

}  // namespace vaskor
