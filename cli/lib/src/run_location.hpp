/*
 * Declares the three places a run can execute as a variant with one payload each, a defaulted ==
 * that compares the held case and its payload, and the JsonDecoder that reads it.
 */
#pragma once
// Where a run executes: {"Hetzner": ip}, {"Static": ip} or {"Nodes": [names]}.

#include <string>
#include <variant>
#include <vector>

#include "ip_address.hpp"
#include "json_decode.hpp"

namespace vaskor::cli {

struct RunLocation {
    struct Hetzner {
        IpAddress address;
        friend bool operator==(const Hetzner&, const Hetzner&) = default;
    };
    struct Static {
        IpAddress address;
        friend bool operator==(const Static&, const Static&) = default;
    };
    struct Nodes {
        std::vector<std::string> names;
        friend bool operator==(const Nodes&, const Nodes&) = default;
    };

    // A default-constructed location holds Hetzner with a default IpAddress.
    std::variant<Hetzner, Static, Nodes> value;

    friend bool operator==(const RunLocation&, const RunLocation&) = default;
};

template <>
struct JsonDecoder<RunLocation> {
    static RunLocation decode(JsonReader& reader);
};

}  // namespace vaskor::cli
