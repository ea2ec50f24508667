#pragma once
// Whether a copy of a run is present, and how far its simulation has got.

#include <variant>

#include "date_time.hpp"
#include "json_decode.hpp"

namespace vaskor::cli {

// Seconds of simulated time.
struct SimProgress {
    double start_time = 0;
    double end_time = 0;
    double last_time = 0;

    friend bool operator==(const SimProgress&, const SimProgress&) = default;
};

// Wall-clock times.
struct WallProgress {
    DateTime start_time;
    DateTime last_time;

    friend bool operator==(const WallProgress&, const WallProgress&) = default;
};

struct PresenceProgress {
    struct Absent {
        friend bool operator==(const Absent&, const Absent&) = default;
    };
    struct Present {
        friend bool operator==(const Present&, const Present&) = default;
    };
    struct WithProgress {
        SimProgress sim;
        WallProgress wall;
        friend bool operator==(const WithProgress&, const WithProgress&) = default;
    };

    std::variant<Absent, Present, WithProgress> value;

    friend bool operator==(const PresenceProgress&, const PresenceProgress&) = default;
};

template <>
struct JsonDecoder<SimProgress> {
    static SimProgress decode(JsonReader& reader);
};

template <>
struct JsonDecoder<WallProgress> {
    static WallProgress decode(JsonReader& reader);
};

// An object only; unknown keys are refused.
template <>
struct JsonDecoder<PresenceProgress> {
    static PresenceProgress decode(JsonReader& reader);
};

}  // namespace vaskor::cli
