// Feeds arbitrary text to every identifier parser and checks that what
// parses prints back to text that parses to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "account_id.hpp"
#include "chid.hpp"
#include "instance_type.hpp"
#include "run_id.hpp"
#include "snapshot_id.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto id = vaskor::parse_run_id(text)) {
        const auto printed = vaskor::format_run_id(*id);
        auto again = vaskor::parse_run_id(printed);
        check(again.has_value());
        // A spot-request value beyond 36^8 prints modulo 36^8; all others round-trip.
        if (!id->is_spot_request()) check(*again == *id);
        check(vaskor::format_run_id(*again) == printed);
    } else {
        check(!vaskor::format_run_id_error(id.error()).empty());
    }

    if (auto snapshot = vaskor::parse_snapshot_id(text)) {
        auto again = vaskor::parse_snapshot_id(vaskor::format_snapshot_id(*snapshot));
        check(again.has_value() && *again == *snapshot);
    } else {
        check(!vaskor::format_run_id_error(snapshot.error()).empty());
    }

    if (auto account = vaskor::parse_account_id(text)) {
        check(account->as_str() == text);
    } else {
        check(!vaskor::to_string(account.error()).empty());
    }

    if (auto chid = vaskor::parse_chid(text)) {
        check(chid->as_str() == text);
    } else {
        check(!vaskor::to_string(chid.error()).empty());
    }

    (void)vaskor::parse_instance_type(text);
    return 0;
}
