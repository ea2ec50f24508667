/*
 * Decodes a RunLocation from an object with a single key that names the case and holds its
 * payload: an IpAddress for Hetzner and Static, and a list of strings for Nodes. A bare string is
 * refused even when it names a case, and an unknown name is reported together with the list of
 * known ones.
 */
#include "run_location.hpp"

#include <array>

#include "value_json.hpp"

namespace vaskor::cli {

namespace {
// The branches below index this array by position, so its order must match them.
constexpr std::array<std::string_view, 3> kCaseNames{"Hetzner", "Static", "Nodes"};
}

RunLocation JsonDecoder<RunLocation>::decode(JsonReader& reader) {
    const auto token = reader.peek();
    if (token == JsonToken::String) {
        // A bare name is a case without payload, and every case has one.
        const std::string name = reader.read_string();
        bool known = false;
        for (const auto candidate : kCaseNames) known = known || candidate == name;
        if (!known) fail_unknown_variant(reader, name, kCaseNames.data(), kCaseNames.size());
        reader.fail("invalid type: unit variant, expected newtype variant");
    }
    if (token != JsonToken::ObjectBegin) {
        if (token == JsonToken::End) reader.fail("EOF while parsing a value");
        reader.fail("expected value");
    }
    reader.begin_object();
    std::string name;
    // An empty object {} has no case to read.
    if (!reader.next_key(name)) reader.fail("expected value");
    RunLocation location;
    if (name == kCaseNames[0]) {
        location.value = RunLocation::Hetzner{JsonDecoder<IpAddress>::decode(reader)};
    } else if (name == kCaseNames[1]) {
        location.value = RunLocation::Static{JsonDecoder<IpAddress>::decode(reader)};
    } else if (name == kCaseNames[2]) {
        location.value = RunLocation::Nodes{JsonDecoder<std::vector<std::string>>::decode(reader)};
    } else {
        fail_unknown_variant(reader, name, kCaseNames.data(), kCaseNames.size());
    }
    const auto after = reader.peek();
    // A second key, as in {"Static": ..., "Nodes": []}, fails here.
    if (after != JsonToken::ObjectEnd) {
        if (after == JsonToken::End) reader.fail("EOF while parsing an object");
        reader.fail("expected `}`");
    }
    reader.next_key(name);  // consumes the closing brace
    return location;
}

}  // namespace vaskor::cli
