/*
 * Declares the service's record of one run, its nested SimId and RunParams, and the JsonDecoder
 * specializations that read all three from JSON. Each struct has a defaulted ==, so two records
 * are equal only when every member, nested ones included, is equal.
 */
#pragma once
// The service's record of one run.

#include <cstdint>
#include <optional>
#include <string>

#include "account_id.hpp"
#include "chid.hpp"
#include "date_time.hpp"
#include "identifier_json.hpp"
#include "instance_type.hpp"
#include "json_decode.hpp"
#include "money_cents_currency.hpp"
#include "presence_progress.hpp"
#include "run_id.hpp"
#include "run_location.hpp"
#include "semver.hpp"
#include "uuid.hpp"
#include "value_json.hpp"

namespace vaskor::cli {

struct SimId {
    AccountId account_id;
    Chid chid;

    friend bool operator==(const SimId&, const SimId&) = default;
};

struct RunParams {
    // A RunParams built without decoding holds MLarge, an empty model, zero counts and no process
    // or thread counts.
    InstanceType instance_type = InstanceType::MLarge;
    std::string model;
    SemVer fds_version;
    std::uint32_t core_count = 0;
    std::uint32_t mem_gb = 0;
    std::optional<std::uint32_t> n_processes;
    std::optional<std::uint32_t> n_threads;

    friend bool operator==(const RunParams&, const RunParams&) = default;
};

struct RunEntryPublic {
    RunId run_id;
    SimId sim_id;
    DateTime open_time;
    std::optional<DateTime> close_time;
    std::optional<DateTime> update_time;
    std::optional<DateTime> archived;
    std::optional<std::string> username;
    std::optional<Uuid> project_id;
    std::optional<std::string> project_number;
    std::optional<RunLocation> location;
    bool open = false;
    std::uint32_t version = 0;
    bool manual_upload = false;
    // Two separate presence states, each of which may carry its own simulated and wall-clock
    // progress.
    PresenceProgress running;
    PresenceProgress stored;
    // Defaults to false, matching the false_when_missing binding in its decoder.
    bool no_archive = false;
    std::optional<DateTime> deprecated;
    RunParams run_params;
    std::optional<MoneyCentsCurrency> cost;
    std::optional<std::string> title;

    friend bool operator==(const RunEntryPublic&, const RunEntryPublic&) = default;
};

template <>
struct JsonDecoder<SimId> {
    static SimId decode(JsonReader& reader);
};

template <>
struct JsonDecoder<RunParams> {
    static RunParams decode(JsonReader& reader);
};

template <>
struct JsonDecoder<RunEntryPublic> {
    static RunEntryPublic decode(JsonReader& reader);
};

}  // namespace vaskor::cli
