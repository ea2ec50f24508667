/*
 * Specialises the JSON decoders for date-times, UUIDs, IP addresses and versions: each one passes
 * the reader, a description of the expected value and the matching text parser to
 * decode_parsed_string.
 */
#include "value_json.hpp"

namespace vaskor::cli {

DateTime JsonDecoder<DateTime>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, "a RFC 3339 date-time string", parse_rfc3339);
}

Uuid JsonDecoder<Uuid>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, "a UUID string", parse_uuid);
}

IpAddress JsonDecoder<IpAddress>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, "IP address", parse_ip_address);
}

SemVer JsonDecoder<SemVer>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, "semver version", parse_semver);
}

}  // namespace vaskor::cli
