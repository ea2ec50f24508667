/*
 * Specializes JsonDecoder for the five service identifier types so that records holding them
 * decode through JsonDecoder; each decode body is defined in identifier_json.cpp and reads a JSON
 * string.
 */
#pragma once
// Reading the service identifiers from JSON strings.

#include "account_id.hpp"
#include "chid.hpp"
#include "instance_type.hpp"
#include "json_decode.hpp"
#include "run_id.hpp"
#include "snapshot_id.hpp"

namespace vaskor::cli {

template <>
struct JsonDecoder<RunId> {
    static RunId decode(JsonReader& reader);
};

template <>
struct JsonDecoder<SnapshotId> {
    static SnapshotId decode(JsonReader& reader);
};

template <>
struct JsonDecoder<AccountId> {
    static AccountId decode(JsonReader& reader);
};

template <>
struct JsonDecoder<Chid> {
    static Chid decode(JsonReader& reader);
};

template <>
struct JsonDecoder<InstanceType> {
    static InstanceType decode(JsonReader& reader);
};

}  // namespace vaskor::cli
