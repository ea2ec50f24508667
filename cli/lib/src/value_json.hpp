#pragma once
// Reading date-times, UUIDs, IP addresses and semantic versions from JSON strings.

#include "date_time.hpp"
#include "ip_address.hpp"
#include "json_decode.hpp"
#include "semver.hpp"
#include "uuid.hpp"

namespace vaskor::cli {

template <>
struct JsonDecoder<DateTime> {
    static DateTime decode(JsonReader& reader);
};

template <>
struct JsonDecoder<Uuid> {
    static Uuid decode(JsonReader& reader);
};

template <>
struct JsonDecoder<IpAddress> {
    static IpAddress decode(JsonReader& reader);
};

template <>
struct JsonDecoder<SemVer> {
    static SemVer decode(JsonReader& reader);
};

}  // namespace vaskor::cli
