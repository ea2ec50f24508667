/*
 * Reads and writes snapshot ids. The prefix "snap_" is checked once, the rest goes to decode_ulid,
 * and a failure at either step is wrapped in a RunIdError of kind InvalidPrefix or Ulid.
 */
#include "snapshot_id.hpp"

#include "utf8.hpp"

namespace vaskor {

namespace {
constexpr std::string_view kPrefix = "snap_";
}

Result<SnapshotId, RunIdError> parse_snapshot_id(std::string_view text) {
    if (!text.starts_with(kPrefix)) {
        RunIdError error;
        error.kind = RunIdError::Kind::InvalidPrefix;
        error.started_with = utf8::first_characters(text, 6);
        error.expected = std::string(kPrefix);
        return unexpected(std::move(error));
    }
    // Only one prefix is stripped, so "snap_snap_…" leaves "snap_…" to the ULID reader, which
    // rejects the '_'.
    auto ulid = decode_ulid(text.substr(kPrefix.size()));
    if (!ulid) {
        RunIdError error;
        error.kind = RunIdError::Kind::Ulid;
        error.ulid = ulid.error();
        return unexpected(std::move(error));
    }
    return SnapshotId(*ulid);
}

std::string format_snapshot_id(SnapshotId id) {
    return std::string(kPrefix) + encode_ulid(id.ulid());
}

}  // namespace vaskor
