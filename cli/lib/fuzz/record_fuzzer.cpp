// Feeds arbitrary bytes to the strict record reader as each document the
// client reads: the run lookup, the latest-snapshot lookup and both error
// documents. Whatever the reader accepts must be valid JSON, and an error
// body must survive a write and a re-read unchanged. The same bytes go to
// the value parsers the records use, whose printed forms must read back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "error_documents.hpp"
#include "json_api_wrapper.hpp"
#include "run_entry_public.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

using namespace vaskor;
using namespace vaskor::cli;

template <class T>
bool reads(std::string_view text) {
    auto result = parse_json<T>(text);
    if (!result) {
        check(!result.error().message.empty());
        check(result.error().line >= 1);
    }
    return result.has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool accepted = false;
    accepted |= reads<JsonApiWrapper<RunEntryPublic>>(text);
    accepted |= reads<JsonApiWrapper<std::optional<SnapshotId>>>(text);
    accepted |= reads<JsonApiErrorSerial>(text);
    if (auto document = parse_error_document(text)) {
        check(!debug_string(*document).empty());
    }
    if (auto body = parse_error_body(text)) {
        accepted = true;
        auto again = parse_error_body(write_error_body(*body));
        check(again.has_value() && *again == *body);
    }
    if (accepted) check(nlohmann::json::accept(text));

    (void)parse_rfc3339(text);
    if (auto uuid = parse_uuid(text)) {
        auto again = parse_uuid(to_string(*uuid));
        check(again.has_value() && *again == *uuid);
    }
    if (auto address = parse_ip_address(text)) {
        auto again = parse_ip_address(to_string(*address));
        check(again.has_value() && *again == *address);
    }
    if (auto version = parse_semver(text)) check(to_string(*version) == text);
    return 0;
}
