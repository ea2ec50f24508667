/*
 * Builds the JSON bodies the fake service returns: a run record whose chid is "model", a snapshot
 * answer that names one snapshot, and two shapes of error. Defaults come from kRunIdText and
 * kSnapshotText, so tests that build folder and archive paths from those constants match what
 * these documents announce.
 */
#pragma once
// Documents the service sends, for tests.

#include <string>

namespace vaskor::cli::testing {

inline constexpr char kRunIdText[] = "vkr-0123456789abcdef";
inline constexpr char kSnapshotText[] = "snap_01HZX3K4M5N6P7Q8R9S0T1V2W3";

// A run record with the required fields only.
inline std::string run_document(const std::string& run_id = kRunIdText) {
    // Only the run id varies; the sim_id chid "model" is the name every result in kEntries starts
    // with, which lets those entries pass the extractor's result-name rule.
    return R"({"data":{"run_id":")" + run_id +
           R"(","sim_id":{"account_id":"12345678","chid":"model"},)"
           R"("open_time":"2024-01-02T03:04:05Z","open":true,"version":1,"manual_upload":false,)"
           R"("running":{"present":false},"stored":{"present":true},)"
           R"("run_params":{"instance_type":"m4.large","model":"x","fds_version":"6.8.0",)"
           R"("core_count":2,"mem_gb":4}},"links":{"self":"x"}})";
}

inline std::string snapshot_document(const std::string& snapshot = kSnapshotText) {
    return R"({"data":")" + snapshot + R"("})";
}

// A bare error object whose status is fixed as the string "401"; unlike error_document it is not
// wrapped in an errors array.
inline std::string error_body(const std::string& code) {
    return R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","code":")" + code +
           R"(","status":"401","title":"t","detail":"d"})";
}

// status_json is pasted in raw, so the caller picks its JSON type: passing "\"410\"" yields
// "status":"410", while passing 410 would yield a number.
inline std::string error_document(const std::string& status_json, const std::string& code) {
    return R"({"errors":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","status":)" + status_json +
           R"(,"code":")" + code + R"(","title":"No run","detail":"no such run"}]})";
}

}  // namespace vaskor::cli::testing
