// A named series of points kept in ascending order of x, and its compact JSON.
#pragma once

#include <date/date.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "point_allocator.hpp"

namespace vaskor {

// A wall-clock date and time without time zone, to the second.
using LocalDateTime = date::local_seconds;

struct DataPoint {
    double x = 0.0;
    LocalDateTime y{};

    friend bool operator==(const DataPoint&, const DataPoint&) = default;
};

class DataVector {
  public:
    DataVector(std::string name, std::string x_units, std::string x_name, std::string y_units,
               std::string y_name);

    // Appends when the series is empty or `point.x` is not below the last x (this includes
    // an x that is not a number); otherwise inserts before the first point whose x is greater,
    // so points equal in x keep their arrival order.
    void insert_point(DataPoint point);

    const std::string& name() const { return name_; }
    const std::string& x_units() const { return x_units_; }
    const std::string& x_name() const { return x_name_; }
    const std::string& y_units() const { return y_units_; }
    const std::string& y_name() const { return y_name_; }
    std::span<const DataPoint> values() const { return values_; }

    friend bool operator==(const DataVector&, const DataVector&) = default;

  private:
    std::string name_;
    std::string x_units_;
    std::string x_name_;
    std::string y_units_;
    std::string y_name_;
    std::vector<DataPoint, PointAllocator<DataPoint>> values_;
};

// YYYY-MM-DDTHH:MM:SS (years outside 0..9999 carry a sign).
std::string format_local_date_time(LocalDateTime value);

// A number, or null when it is not finite.
nlohmann::ordered_json finite_or_null(double value);

// {"x": number or null, "y": text}
void to_json(nlohmann::ordered_json& out, const DataPoint& point);
// {"name", "x_units", "x_name", "y_units", "y_name", "values"} in this order.
void to_json(nlohmann::ordered_json& out, const DataVector& series);

}  // namespace vaskor
