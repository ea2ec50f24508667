/*
 * Checks how RunEntryPublic and the types inside it decode from JSON, and the exact messages for
 * refused input. An entry is accepted as an object with named members or as an array of its 20
 * values in declared order, and both forms must decode to equal values. Helpers build object text
 * from an ordered list of key and value texts, so each case changes one member of a valid entry
 * and leaves the rest valid. Later tests cover JsonApiWrapper around an entry or around an
 * optional SnapshotId, and check that stream and text input agree.
 */
#include "run_entry_public.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "json_api_wrapper.hpp"
#include "snapshot_id.hpp"

namespace vaskor::cli {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// Three numbers for sim progress; the wall fixture holds two timestamps with a Z offset.
const std::string kSimProgress = R"({"start_time": 0, "end_time": 10.5, "last_time": 2.25})";
const std::string kWallProgress =
    R"({"start_time": "2024-05-01T10:00:00Z", "last_time": "2024-05-01T10:05:00Z"})";
// Only five members, so n_processes and n_threads stay empty. The value spans two lines of text,
// which moves the line numbers of everything after it.
const std::string kRunParams =
    R"({"instance_type": "cores16", "model": "fds", "fds_version": "6.8.0",
        "core_count": 16, "mem_gb": 32})";

// The 20 fields of a run entry in declared order.
const std::vector<std::string> kFieldOrder{
    "run_id",     "sim_id",     "open_time",     "close_time",     "update_time",
    "archived",   "username",   "project_id",    "project_number", "location",
    "open",       "version",    "manual_upload", "running",        "stored",
    "no_archive", "deprecated", "run_params",    "cost",           "title"};

// The nine required members of a run entry.
Members required_members() {
    // The minimum valid entry, written by object_of in this order, one member per line.
    return {
        {"run_id", R"("vkr-00000000000000ff")"},
        {"sim_id", R"({"account_id": "01234567", "chid": "room_fire"})"},
        {"open_time", R"("2024-05-01T09:00:00+01:00")"},
        {"open", "true"},
        {"version", "3"},
        {"manual_upload", "false"},
        {"running", R"({"present": false})"},
        {"stored", R"({"present": true})"},
        {"run_params", kRunParams},
    };
}

// Writes members in list order, separated by a comma and a newline, so every member after the
// first starts on a new line; error line numbers depend on this. Keys are quoted as given, with no
// escaping, and duplicate keys are written twice.
std::string object_of(const Members& members) {
    std::string text = "{";
    for (const auto& [key, value] : members) {
        if (text.size() > 1) text += ",\n";
        text += "\"" + key + "\": " + value;
    }
    return text + "}";
}

// Replaces the value of the first member with that key, keeping its place, or else appends the
// member at the end. Taking the list by value leaves the caller's list unchanged, so calls can be
// chained.
Members with(Members members, const std::string& key, const std::string& value) {
    for (auto& member : members) {
        if (member.first == key) {
            member.second = value;
            return members;
        }
    }
    members.emplace_back(key, value);
    return members;
}

// Drops every member with that key; if the key is absent, the list is returned as it was.
Members without(Members members, const std::string& key) {
    std::erase_if(members, [&](const auto& member) { return member.first == key; });
    return members;
}

std::chrono::sys_days day(int y, unsigned m, unsigned d) {
    return std::chrono::sys_days(std::chrono::year{y} / m / d);
}

// Builds the expected DateTime from a time and an offset in seconds; offset 0 matches a Z suffix.
DateTime utc(std::chrono::sys_seconds time, std::int32_t offset = 0) {
    return DateTime{time, 0, offset};
}

// With only the nine required members, every optional member comes out empty, and no_archive,
// though absent, reads as false.
TEST(RunEntryPublic, ReadsTheNineRequiredMembersAlone) {
    auto entry = parse_json<RunEntryPublic>(object_of(required_members()));
    ASSERT_TRUE(entry.has_value()) << entry.error().to_string();
    using namespace std::chrono_literals;
    EXPECT_EQ(entry->run_id, RunId(255));
    EXPECT_EQ(entry->sim_id.account_id.as_str(), "01234567");
    EXPECT_EQ(entry->sim_id.chid.as_str(), "room_fire");
    // 09:00 at +01:00 is 08:00 UTC; the offset is kept beside the instant as 3600 seconds.
    EXPECT_EQ(entry->open_time, utc(day(2024, 5, 1) + 8h, 3600));
    EXPECT_TRUE(entry->open);
    EXPECT_EQ(entry->version, 3U);
    EXPECT_FALSE(entry->manual_upload);
    EXPECT_EQ(entry->running.value.index(), 0U);  // Absent
    EXPECT_EQ(entry->stored.value.index(), 1U);   // Present
    EXPECT_EQ(entry->run_params.instance_type, InstanceType::Cores16);
    EXPECT_EQ(entry->run_params.fds_version, (SemVer{6, 8, 0, "", ""}));
    EXPECT_EQ(entry->run_params.core_count, 16U);
    EXPECT_EQ(entry->run_params.mem_gb, 32U);
    EXPECT_FALSE(entry->run_params.n_processes.has_value());
    EXPECT_FALSE(entry->no_archive);
    EXPECT_FALSE(entry->close_time || entry->update_time || entry->archived || entry->username ||
                 entry->project_id || entry->project_number || entry->location ||
                 entry->deprecated || entry->cost || entry->title);
}

// Sets all 20 members, including the fuller forms of running and run_params, then checks that the
// array form of the same values decodes to an equal entry.
TEST(RunEntryPublic, ReadsEveryMember) {
    Members members = required_members();
    members = with(members, "close_time", R"("2024-05-01T12:00:00Z")");
    members = with(members, "update_time", R"("2024-05-01T12:01:00Z")");
    members = with(members, "archived", R"("2024-06-01T00:00:00Z")");
    members = with(members, "username", R"("ada")");
    members = with(members, "project_id", R"("67e55044-10b1-426f-9247-bb680e5fe0c8")");
    members = with(members, "project_number", R"("P-12")");
    members = with(members, "location", R"({"Static": "10.0.0.7"})");
    members = with(members, "no_archive", "true");
    members = with(members, "deprecated", R"("2024-07-01T00:00:00Z")");
    members = with(members, "cost", R"(["Gbp", 250])");
    members = with(members, "title", R"("Atrium")");
    members =
        with(members, "running",
             R"({"present": true, "sim": )" + kSimProgress + R"(, "wall": )" + kWallProgress + "}");
    members = with(members, "run_params",
                   R"({"instance_type": "C5.2XLARGE", "model": "m", "fds_version": "6.9.1",
                       "core_count": 8, "mem_gb": 16, "n_processes": 4, "n_threads": 2})");
    auto entry = parse_json<RunEntryPublic>(object_of(members));
    ASSERT_TRUE(entry.has_value()) << entry.error().to_string();
    EXPECT_EQ(entry->close_time, utc(day(2024, 5, 1) + std::chrono::hours(12)));
    EXPECT_EQ(entry->username, std::optional<std::string>("ada"));
    ASSERT_TRUE(entry->project_id.has_value());
    EXPECT_EQ(to_string(*entry->project_id), "67e55044-10b1-426f-9247-bb680e5fe0c8");
    ASSERT_TRUE(entry->location.has_value());
    const auto* location = std::get_if<RunLocation::Static>(&entry->location->value);
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(to_string(location->address), "10.0.0.7");
    EXPECT_TRUE(entry->no_archive);
    EXPECT_EQ(entry->cost, (MoneyCentsCurrency{Currency::Gbp, 250}));
    EXPECT_EQ(entry->title, std::optional<std::string>("Atrium"));
    const auto* running = std::get_if<PresenceProgress::WithProgress>(&entry->running.value);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->sim, (SimProgress{0, 10.5, 2.25}));
    EXPECT_EQ(running->wall.last_time,
              utc(day(2024, 5, 1) + std::chrono::hours(10) + std::chrono::minutes(5)));
    // The instance type text C5.2XLARGE is expected to read as InstanceType::C2XLarge, just as
    // cores16 reads as Cores16.
    EXPECT_EQ(entry->run_params.instance_type, InstanceType::C2XLarge);
    EXPECT_EQ(entry->run_params.n_processes, std::optional<std::uint32_t>(4));
    EXPECT_EQ(entry->run_params.n_threads, std::optional<std::uint32_t>(2));

    // The same entry as an array of the 20 values in declared order.
    std::string array = "[";
    // The outer loop over kFieldOrder puts values in declared order whatever the order of members.
    // Here members holds all 20 keys (9 required plus 11 added), so the array has 20 values.
    for (const auto& name : kFieldOrder) {
        for (const auto& [key, value] : members) {
            if (key == name) array += (array.size() > 1 ? ", " : "") + value;
        }
    }
    array += "]";
    auto from_array = parse_json<RunEntryPublic>(array);
    ASSERT_TRUE(from_array.has_value()) << from_array.error().to_string();
    EXPECT_EQ(*from_array, *entry);
}

// Null for an optional member must decode like its absence, in both object and array form. Null
// for a boolean is refused, whether or not the member is required.
TEST(RunEntryPublic, NullOptionalMembersReadLikeMissingOnesInBothForms) {
    const std::vector<std::string> optional{
        "close_time",     "update_time", "archived",   "username", "project_id",
        "project_number", "location",    "deprecated", "cost",     "title"};
    auto bare = parse_json<RunEntryPublic>(object_of(required_members()));
    ASSERT_TRUE(bare.has_value()) << bare.error().to_string();

    Members with_nulls = required_members();
    // with appends each optional member set to null, since required_members has none of them.
    for (const auto& name : optional) with_nulls = with(with_nulls, name, "null");
    auto from_object = parse_json<RunEntryPublic>(object_of(with_nulls));
    ASSERT_TRUE(from_object.has_value()) << from_object.error().to_string();
    EXPECT_EQ(*from_object, *bare);

    // Array form: null in every optional place, false for no_archive.
    const auto value_of = [](const std::string& name) {
        for (const auto& [key, value] : required_members()) {
            if (key == name) return value;
        }
        return std::string(name == "no_archive" ? "false" : "null");
    };
    std::string array = "[";
    for (const auto& name : kFieldOrder) array += (array.size() > 1 ? ", " : "") + value_of(name);
    auto from_array = parse_json<RunEntryPublic>(array + "]");
    ASSERT_TRUE(from_array.has_value()) << from_array.error().to_string();
    EXPECT_EQ(*from_array, *bare);

    // null in the place of a required field or of no_archive is refused.
    for (const std::string field : {"open", "no_archive"}) {
        std::string refused = "[";
        for (const auto& name : kFieldOrder) {
            refused += (refused.size() > 1 ? ", " : "") + (name == field ? "null" : value_of(name));
        }
        auto entry = parse_json<RunEntryPublic>(refused + "]");
        ASSERT_FALSE(entry.has_value()) << field;
        EXPECT_EQ(entry.error().message, "invalid type: null, expected a boolean") << field;
    }
}

struct PresenceCase {
    std::string text;
    std::size_t kind;  // 0 Absent, 1 Present, 2 WithProgress
    friend void PrintTo(const PresenceCase& c, std::ostream* os) { *os << c.text; }
};

class PresenceProgressCases : public testing::TestWithParam<PresenceCase> {};

// The variant index shows which case was chosen.
TEST_P(PresenceProgressCases, ReadsTheValueThePresentFlagAndSimGive) {
    auto progress = parse_json<PresenceProgress>(GetParam().text);
    ASSERT_TRUE(progress.has_value()) << progress.error().to_string();
    EXPECT_EQ(progress->value.index(), GetParam().kind);
}

// present decides first: false gives Absent even when sim and wall are there, and true gives
// Present with wall alone. Only present true with both sim and wall gives WithProgress. Member
// order does not matter, since present comes last in that case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresenceProgressCases,
    testing::Values(PresenceCase{R"({"present": false})", 0},
                    PresenceCase{R"({"sim": )" + kSimProgress + R"(, "present": false, "wall": )" +
                                     kWallProgress + "}",
                                 0},
                    PresenceCase{R"({"present": true})", 1},
                    PresenceCase{R"({"present": true, "wall": )" + kWallProgress + "}", 1},
                    PresenceCase{R"({"wall": )" + kWallProgress + R"(, "sim": )" + kSimProgress +
                                     R"(, "present": true})",
                                 2}));

struct LocationCase {
    std::string text;
    std::size_t kind;                  // 0 Hetzner, 1 Static, 2 Nodes
    std::vector<std::string> payload;  // the address text, or the node names
    friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.text; }
};

class RunLocationCases : public testing::TestWithParam<LocationCase> {};

// Addresses are printed back with to_string, so each payload must already be in the form to_string
// produces.
TEST_P(RunLocationCases, ReadsTheCaseWithItsPayload) {
    const auto& c = GetParam();
    auto location = parse_json<RunLocation>(c.text);
    ASSERT_TRUE(location.has_value()) << location.error().to_string();
    ASSERT_EQ(location->value.index(), c.kind);
    if (const auto* nodes = std::get_if<RunLocation::Nodes>(&location->value)) {
        EXPECT_EQ(nodes->names, c.payload);
    } else if (const auto* hetzner = std::get_if<RunLocation::Hetzner>(&location->value)) {
        EXPECT_EQ(std::vector<std::string>{to_string(hetzner->address)}, c.payload);
    } else {
        const auto& address = std::get<RunLocation::Static>(location->value).address;
        EXPECT_EQ(std::vector<std::string>{to_string(address)}, c.payload);
    }
}

// Hetzner takes both IPv6 and IPv4, Nodes keeps the order of names and may be empty, and
// whitespace around the key and the colon is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLocationCases,
    testing::Values(LocationCase{R"({"Hetzner": "2a01:4f8::1"})", 0, {"2a01:4f8::1"}},
                    LocationCase{R"({"Hetzner": "10.0.0.9"})", 0, {"10.0.0.9"}},
                    LocationCase{R"({"Static": "192.168.1.20"})", 1, {"192.168.1.20"}},
                    LocationCase{R"({"Nodes": []})", 2, {}},
                    LocationCase{
                        R"( { "Nodes" : ["node-2", "node-1"] } )", 2, {"node-2", "node-1"}}));

struct EntryCase {
    std::string name;
    Members members;
    std::string error;  // message without position; empty when the entry reads
    friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

class RunEntryRules : public testing::TestWithParam<EntryCase> {};

// Only the message is compared, because the position depends on object_of's layout.
TEST_P(RunEntryRules, ReadsOrFailsWithMessage) {
    const auto& c = GetParam();
    auto entry = parse_json<RunEntryPublic>(object_of(c.members));
    if (c.error.empty()) {
        EXPECT_TRUE(entry.has_value()) << entry.error().to_string();
    } else {
        ASSERT_FALSE(entry.has_value());
        EXPECT_EQ(entry.error().message, c.error);
    }
}

// Present, sim and wall are all set, which decodes as WithProgress.
const std::string kWithProgress =
    R"({"present": true, "sim": )" + kSimProgress + R"(, "wall": )" + kWallProgress + "}";

// Unknown members are skipped whatever their shape, but member names match case-sensitively, so
// Run_id leaves run_id missing. With several required members missing, the first in declared order
// is named: open before version. cost must be a two-element array with the currency first; a third
// element gives trailing characters rather than a length error, and a currency may also be a
// one-member object holding null. location must be an object with exactly one case name; a bare
// name, an empty object or a number is refused. Running, unlike the entry, refuses unknown keys,
// and it checks sim and wall even when present is false.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunEntryRules,
    testing::Values(
        EntryCase{"no_open_time", without(required_members(), "open_time"),
                  "missing field `open_time`"},
        EntryCase{"no_open_no_version", without(without(required_members(), "version"), "open"),
                  "missing field `open`"},
        EntryCase{"extra_links",
                  with(required_members(), "links", R"({"self": ["x", {"y": null}]})"), ""},
        EntryCase{"extra_number", with(required_members(), "unknown", "12.5"), ""},
        EntryCase{"null_close_time", with(required_members(), "close_time", "null"), ""},
        EntryCase{"null_open", with(required_members(), "open", "null"),
                  "invalid type: null, expected a boolean"},
        EntryCase{"null_no_archive", with(required_members(), "no_archive", "null"),
                  "invalid type: null, expected a boolean"},
        EntryCase{"version_too_big", with(required_members(), "version", "4294967296"),
                  "invalid value: integer `4294967296`, expected u32"},
        EntryCase{"version_negative", with(required_members(), "version", "-1"),
                  "invalid value: integer `-1`, expected u32"},
        EntryCase{"version_fraction", with(required_members(), "version", "1.0"),
                  "invalid type: floating point `1.0`, expected u32"},
        EntryCase{"cost_pair", with(required_members(), "cost", R"(["Gbp", 250])"), ""},
        EntryCase{"cost_null", with(required_members(), "cost", "null"), ""},
        EntryCase{"cost_swapped", with(required_members(), "cost", R"([250, "Gbp"])"),
                  "invalid type: integer `250`, expected variant identifier"},
        EntryCase{"cost_object", with(required_members(), "cost", R"({"Gbp": 250})"),
                  "invalid type: map, expected tuple struct MoneyCentsCurrency"},
        EntryCase{"cost_short", with(required_members(), "cost", R"(["Gbp"])"),
                  "invalid length 1, expected tuple struct MoneyCentsCurrency with 2 elements"},
        EntryCase{"cost_empty", with(required_members(), "cost", "[]"),
                  "invalid length 0, expected tuple struct MoneyCentsCurrency with 2 elements"},
        EntryCase{"cost_long", with(required_members(), "cost", R"(["Gbp", 1, 2])"),
                  "trailing characters"},
        EntryCase{"cost_unknown_currency", with(required_members(), "cost", R"(["Eur", 1])"),
                  "unknown variant `Eur`, expected one of `Aud`, `Usd`, `Gbp`"},
        EntryCase{"cost_currency_object", with(required_members(), "cost", R"([{"Aud": null}, 1])"),
                  ""},
        EntryCase{"cost_negative", with(required_members(), "cost", R"(["Usd", -1])"),
                  "invalid value: integer `-1`, expected u64"},
        EntryCase{"location_static_v4",
                  with(required_members(), "location", R"({"Static": "192.168.1.20"})"), ""},
        EntryCase{"location_hetzner_v6",
                  with(required_members(), "location", R"({"Hetzner": "2a01:4f8::1"})"), ""},
        EntryCase{"location_nodes_empty", with(required_members(), "location", R"({"Nodes": []})"),
                  ""},
        EntryCase{"location_bare_string", with(required_members(), "location", R"("Static")"),
                  "invalid type: unit variant, expected newtype variant"},
        EntryCase{"location_bad_address",
                  with(required_members(), "location", R"({"Static": "10.0.0.300"})"),
                  "invalid IP address syntax"},
        EntryCase{"location_unknown_case",
                  with(required_members(), "location", R"({"Remote": "10.0.0.1"})"),
                  "unknown variant `Remote`, expected one of `Hetzner`, `Static`, `Nodes`"},
        EntryCase{"location_two_members",
                  with(required_members(), "location",
                       R"({"Static": "10.0.0.1", "Hetzner": "10.0.0.2"})"),
                  "expected `}`"},
        EntryCase{"location_number", with(required_members(), "location", "5"), "expected value"},
        EntryCase{"location_nodes_not_texts",
                  with(required_members(), "location", R"({"Nodes": [1]})"),
                  "invalid type: integer `1`, expected a string"},
        EntryCase{"location_case_differs",
                  with(required_members(), "location", R"({"static": "10.0.0.1"})"),
                  "unknown variant `static`, expected one of `Hetzner`, `Static`, `Nodes`"},
        EntryCase{"location_no_member", with(required_members(), "location", "{}"),
                  "expected value"},
        EntryCase{"cost_currency_case_differs", with(required_members(), "cost", R"(["gbp", 250])"),
                  "unknown variant `gbp`, expected one of `Aud`, `Usd`, `Gbp`"},
        EntryCase{
            "key_case_differs",
            with(without(required_members(), "run_id"), "Run_id", R"("vkr-00000000000000ff")"),
            "missing field `run_id`"},
        EntryCase{"running_absent_bad_wall",
                  with(required_members(), "running", R"({"present": false, "wall": 5})"),
                  "invalid type: integer `5`, expected struct WallProgress"},
        EntryCase{"running_absent", with(required_members(), "running", R"({"present": false})"),
                  ""},
        EntryCase{"running_absent_bad_sim",
                  with(required_members(), "running", R"({"present": false, "sim": 5})"),
                  "invalid type: integer `5`, expected struct SimProgress"},
        EntryCase{"running_present_wall_only",
                  with(required_members(), "running",
                       R"({"present": true, "wall": )" + kWallProgress + "}"),
                  ""},
        EntryCase{"running_with_progress", with(required_members(), "running", kWithProgress), ""},
        EntryCase{"running_sim_without_wall",
                  with(required_members(), "running",
                       R"({"present": true, "sim": )" + kSimProgress + "}"),
                  "missing field `wall`"},
        EntryCase{"running_unknown_key",
                  with(required_members(), "running", R"({"present": true, "extra": 1})"),
                  "unknown field `extra`, expected one of `present`, `sim`, `wall`"},
        EntryCase{"running_array", with(required_members(), "running", "[true]"),
                  "invalid type: sequence, expected enum PresenceProgress"},
        EntryCase{"running_no_present", with(required_members(), "running", "{}"),
                  "missing field `present`"},
        EntryCase{"running_present_twice",
                  with(required_members(), "running", R"({"present": true, "present": true})"),
                  "duplicate field `present`"},
        EntryCase{
            "sim_progress_string",
            with(required_members(), "running",
                 R"({"present": true, "sim": {"start_time": "0", "end_time": 1, "last_time": 1}})"),
            "invalid type: string \"0\", expected f64"},
        EntryCase{"run_params_semver",
                  with(required_members(), "run_params",
                       R"({"instance_type": "cores1", "model": "m", "fds_version": "6.8",
                           "core_count": 1, "mem_gb": 1})"),
                  "unexpected end of input while parsing patch version number"},
        EntryCase{"run_params_instance_type",
                  with(required_members(), "run_params",
                       R"({"instance_type": "cores33", "model": "m", "fds_version": "6.8.0",
                           "core_count": 1, "mem_gb": 1})"),
                  "Unknown instance type"},
        EntryCase{"run_params_instance_type_number",
                  with(required_members(), "run_params",
                       R"({"instance_type": 3, "model": "m", "fds_version": "6.8.0",
                           "core_count": 1, "mem_gb": 1})"),
                  "invalid type: integer `3`, expected an instance type"},
        EntryCase{"run_id_number", with(required_members(), "run_id", "255"),
                  "invalid type: integer `255`, expected a run id beginning with \"vkr-\""},
        EntryCase{"run_id_abc", with(required_members(), "run_id", R"("abc")"),
                  "Invalid prefix, started with abc..., expected vkr_"},
        EntryCase{"run_id_sir_short", with(required_members(), "run_id", R"("sir-123")"),
                  "there should be 8 ASCII bytes in a spot request id"},
        EntryCase{"sim_id_array",
                  with(required_members(), "sim_id", R"(["01234567", "room_fire"])"), ""},
        EntryCase{"sim_id_array_short", with(required_members(), "sim_id", R"(["01234567"])"),
                  "invalid length 1, expected struct SimId with 2 elements"},
        EntryCase{"sim_id_array_long",
                  with(required_members(), "sim_id", R"(["01234567", "a", "b"])"),
                  "trailing characters"},
        EntryCase{"sim_id_string", with(required_members(), "sim_id", R"("01234567/a")"),
                  "invalid type: string \"01234567/a\", expected struct SimId"},
        EntryCase{"account_id_number",
                  with(required_members(), "sim_id", R"({"account_id": 1234567, "chid": "a"})"),
                  "invalid type: integer `1234567`, expected An AccoutId must be 8 digits."},
        EntryCase{"account_id_short",
                  with(required_members(), "sim_id", R"({"account_id": "0123456", "chid": "a"})"),
                  "AccountId too short, must be 8 digits"},
        EntryCase{
            "chid_dot",
            with(required_members(), "sim_id", R"({"account_id": "01234567", "chid": "a.fds"})"),
            "Invalid character . at position 1"},
        EntryCase{"chid_number",
                  with(required_members(), "sim_id", R"({"account_id": "01234567", "chid": 7})"),
                  "invalid type: integer `7`, expected a CHID string"},
        EntryCase{"open_time_no_offset",
                  with(required_members(), "open_time", R"("2024-05-01T09:00:00")"),
                  "premature end of input"},
        EntryCase{"project_id_bad", with(required_members(), "project_id", R"("not-a-uuid")"),
                  "invalid length: expected 32 or 36 UUID characters, found 10"},
        EntryCase{"username_number", with(required_members(), "username", "5"),
                  "invalid type: integer `5`, expected a string"}),
    [](const testing::TestParamInfo<EntryCase>& param_info) { return param_info.param.name; });

TEST(RunEntryPublic, RepeatedMemberIsRefusedNamingIt) {
    const std::string text =
        object_of(with(required_members(), "title", R"("a")")).insert(1, R"("title": "b", )");
    auto entry = parse_json<RunEntryPublic>(text);
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().message, "duplicate field `title`");
    // Reported on the line of the second occurrence (the run_params value spans two lines).
    EXPECT_EQ(entry.error().line, 11U);
}

// An array too short is reported with its actual length against the expected 20; non-array values
// are named by their JSON kind.
TEST(RunEntryPublic, OtherValuesAreRefusedNamingTheRecord) {
    for (const auto& [text, error] : std::vector<std::pair<std::string, std::string>>{
             {"5", "invalid type: integer `5`, expected struct RunEntryPublic"},
             {"null", "invalid type: null, expected struct RunEntryPublic"},
             {"[]", "invalid length 0, expected struct RunEntryPublic with 20 elements"},
             {R"(["vkr-00000000000000ff"])",
              "invalid length 1, expected struct RunEntryPublic with 20 elements"}}) {
        auto entry = parse_json<RunEntryPublic>(text);
        ASSERT_FALSE(entry.has_value()) << text;
        EXPECT_EQ(entry.error().message, error) << text;
    }
}

// Column 34 is the closing brace of this 34-character text, because missing members are known only
// when the object ends. sim_id is named because it is the first missing member in declared order.
TEST(RunEntryPublic, MissingMemberIsReportedAtTheClosingBrace) {
    auto entry = parse_json<RunEntryPublic>(R"({"run_id": "vkr-00000000000000ff"})");
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().to_string(), "missing field `sim_id` at line 1 column 34");
}

// The same JsonApiWrapper document read from a stream and from a string must decode to equal
// values.
TEST(RunEntryPublic, StreamAndTextReadAlike) {
    const std::string text = R"({"data": )" + object_of(required_members()) + "}\n";
    std::istringstream stream(text);
    auto from_stream = parse_json<JsonApiWrapper<RunEntryPublic>>(stream);
    auto from_text = parse_json<JsonApiWrapper<RunEntryPublic>>(text);
    ASSERT_TRUE(from_stream.has_value()) << from_stream.error().to_string();
    ASSERT_TRUE(from_text.has_value());
    EXPECT_EQ(*from_stream, *from_text);
}

// Members other than data, such as links and meta, are skipped. data is required, and null is
// refused because it holds a RunEntryPublic, not an optional.
TEST(JsonApiWrapper, RunLookupNeedsData) {
    auto wrapped = parse_json<JsonApiWrapper<RunEntryPublic>>(
        R"({"links": {"self": "x"}, "data": )" + object_of(required_members()) + R"(, "meta": 1})");
    ASSERT_TRUE(wrapped.has_value()) << wrapped.error().to_string();
    EXPECT_EQ(wrapped->data.run_id, RunId(255));

    auto missing = parse_json<JsonApiWrapper<RunEntryPublic>>(R"({"links": {}})");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message, "missing field `data`");

    auto null_data = parse_json<JsonApiWrapper<RunEntryPublic>>(R"({"data": null})");
    ASSERT_FALSE(null_data.has_value());
    EXPECT_EQ(null_data.error().message, "invalid type: null, expected struct RunEntryPublic");

    auto text = parse_json<JsonApiWrapper<RunEntryPublic>>(R"("data")");
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message,
              "invalid type: string \"data\", expected struct JsonApiWrapper");
}

struct SnapshotCase {
    std::string text;
    std::optional<std::string> snapshot;  // formatted id, none for no snapshot
    std::string error;
    friend void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.text; }
};

class LatestSnapshot : public testing::TestWithParam<SnapshotCase> {};

// An error case checks the message and returns early. Otherwise data must match the formatted id
// or be empty.
TEST_P(LatestSnapshot, ReadsOptionalSnapshot) {
    const auto& c = GetParam();
    auto wrapped = parse_json<JsonApiWrapper<std::optional<SnapshotId>>>(c.text);
    if (!c.error.empty()) {
        ASSERT_FALSE(wrapped.has_value()) << c.text;
        EXPECT_EQ(wrapped.error().message, c.error);
        return;
    }
    ASSERT_TRUE(wrapped.has_value()) << c.text << ": " << wrapped.error().to_string();
    if (c.snapshot) {
        ASSERT_TRUE(wrapped->data.has_value());
        EXPECT_EQ(format_snapshot_id(*wrapped->data), *c.snapshot);
    } else {
        EXPECT_FALSE(wrapped->data.has_value());
    }
}

// Because data is optional here, a missing member, null and [null] all give no snapshot, though
// the empty array still fails on length. The lower-case id is accepted and formatted in upper
// case. An id one character short gives "invalid length", and text after the closing brace is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LatestSnapshot,
    testing::Values(
        SnapshotCase{R"({"data": null})", std::nullopt, ""}, SnapshotCase{"{}", std::nullopt, ""},
        SnapshotCase{R"({"data": "snap_01arz3ndektsv4rrffq69g5fav"})",
                     "snap_01ARZ3NDEKTSV4RRFFQ69G5FAV", ""},
        SnapshotCase{R"([null])", std::nullopt, ""},
        SnapshotCase{"[]", std::nullopt,
                     "invalid length 0, expected struct JsonApiWrapper with 1 element"},
        SnapshotCase{R"({"data": null, "data": null})", std::nullopt, "duplicate field `data`"},
        SnapshotCase{R"({"data": 5})", std::nullopt,
                     "invalid type: integer `5`, expected an id beginning with \"snap_\""},
        SnapshotCase{R"({"data": "snap_01ARZ3NDEKTSV4RRFFQ69G5FA"})", std::nullopt,
                     "invalid length"},
        SnapshotCase{R"({"data": null} x)", std::nullopt, "trailing characters"}));

}  // namespace
}  // namespace vaskor::cli
