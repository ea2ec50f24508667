#pragma once
// A stored snapshot of a run's results: "snap_" and a 26-character ULID.

#include <cstdint>
#include <string>
#include <string_view>

#include "result.hpp"
#include "run_id_error.hpp"
#include "ulid.hpp"

namespace vaskor {

class SnapshotId {
  public:
    constexpr SnapshotId() noexcept = default;
    constexpr explicit SnapshotId(Ulid ulid) noexcept : ulid_(ulid) {}

    constexpr Ulid ulid() const noexcept { return ulid_; }

    friend bool operator==(SnapshotId, SnapshotId) = default;
    friend auto operator<=>(SnapshotId, SnapshotId) = default;

  private:
    Ulid ulid_;
};

// The expected-value text a JSON reader names when a snapshot id is not a string.
inline constexpr std::string_view kSnapshotIdExpecting = "an id beginning with \"snap_\"";

Result<SnapshotId, RunIdError> parse_snapshot_id(std::string_view text);
std::string format_snapshot_id(SnapshotId id);

}  // namespace vaskor
