/*
 * Decodes the service's run record and its two nested records, SimId and RunParams, from JSON
 * objects. Each decoder hands decode_record a pair of type descriptions and one binding per
 * member, in the order the struct declares its members. Nested members such as sim_id, running,
 * stored, location and run_params are bound like any other field.
 */
#include "run_entry_public.hpp"

#include "identifier_json.hpp"
#include "value_json.hpp"

namespace vaskor::cli {

SimId JsonDecoder<SimId>::decode(JsonReader& reader) {
    // The element count in the second description matches the number of bindings, here 2, and must
    // be changed together with the field list.
    return decode_record<SimId>(reader, {"struct SimId", "struct SimId with 2 elements"},
                                field("account_id", &SimId::account_id),
                                field("chid", &SimId::chid));
}

RunParams JsonDecoder<RunParams>::decode(JsonReader& reader) {
    return decode_record<RunParams>(
        reader, {"struct RunParams", "struct RunParams with 7 elements"},
        field("instance_type", &RunParams::instance_type), field("model", &RunParams::model),
        field("fds_version", &RunParams::fds_version), field("core_count", &RunParams::core_count),
        field("mem_gb", &RunParams::mem_gb), field("n_processes", &RunParams::n_processes),
        field("n_threads", &RunParams::n_threads));
}

RunEntryPublic JsonDecoder<RunEntryPublic>::decode(JsonReader& reader) {
    using R = RunEntryPublic;
    // All 20 members are bound, and no_archive alone goes through false_when_missing instead of
    // field.
    return decode_record<R>(
        reader, {"struct RunEntryPublic", "struct RunEntryPublic with 20 elements"},
        field("run_id", &R::run_id), field("sim_id", &R::sim_id), field("open_time", &R::open_time),
        field("close_time", &R::close_time), field("update_time", &R::update_time),
        field("archived", &R::archived), field("username", &R::username),
        field("project_id", &R::project_id), field("project_number", &R::project_number),
        field("location", &R::location), field("open", &R::open), field("version", &R::version),
        field("manual_upload", &R::manual_upload), field("running", &R::running),
        field("stored", &R::stored), false_when_missing("no_archive", &R::no_archive),
        field("deprecated", &R::deprecated), field("run_params", &R::run_params),
        field("cost", &R::cost), field("title", &R::title));
}

}  // namespace vaskor::cli
