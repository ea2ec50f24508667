/*
 * Each identifier is read by handing the reader to decode_parsed_string with that type's expecting
 * text and its parse function, so all five share one path for a wrong token or a string the parser
 * rejects.
 */
#include "identifier_json.hpp"

namespace vaskor::cli {

RunId JsonDecoder<RunId>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, kRunIdExpecting, parse_run_id);
}

SnapshotId JsonDecoder<SnapshotId>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, kSnapshotIdExpecting, parse_snapshot_id);
}

AccountId JsonDecoder<AccountId>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, kAccountIdExpecting, parse_account_id);
}

Chid JsonDecoder<Chid>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, kChidExpecting, parse_chid);
}

InstanceType JsonDecoder<InstanceType>::decode(JsonReader& reader) {
    return decode_parsed_string(reader, kInstanceTypeExpecting, parse_instance_type);
}

}  // namespace vaskor::cli
