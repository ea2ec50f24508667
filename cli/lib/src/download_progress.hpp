#pragma once
// Progress messages of a run download and the handle that carries them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "unbounded_channel.hpp"

namespace vaskor::cli {

struct SigCalc {
    std::string transaction_id;
    bool operator==(const SigCalc&) const = default;
};

struct Download {
    std::string transaction_id;
    std::uint64_t current_bytes = 0;
    std::optional<std::uint64_t> total_bytes;
    // Bits per second over the last seconds of this transfer (see
    // progress_cadence.hpp); none at its very start.
    std::optional<double> rate_bytes;
    bool operator==(const Download&) const = default;
};

struct Verification {
    std::string transaction_id;
    std::uint64_t current_bytes = 0;
    std::uint64_t total_bytes = 0;
    bool operator==(const Verification&) const = default;
};

struct Extraction {
    std::string transaction_id;
    std::uint64_t current_bytes = 0;
    std::uint64_t total_bytes = 0;
    bool operator==(const Extraction&) const = default;
};

using DownloadProgress = std::variant<SigCalc, Download, Verification, Extraction>;

// The externally tagged JSON form, written compactly, e.g.
// {"Extraction":{"transaction_id":"t","current_bytes":1,"total_bytes":2}}.
// A missing total or rate, and a rate that is not finite, is null.
std::string to_json(const DownloadProgress& progress);

// The label copied into every message and the optional sending end of the
// channel the messages go to. Copying a handle copies the sending end.
struct ProgressHandle {
    std::string label;
    std::optional<Sender<DownloadProgress>> sender;

    // Sends when there is a sender; a receiver that is gone is ignored.
    void send(DownloadProgress progress) const {
        if (sender) sender->send(std::move(progress));
    }
};

}  // namespace vaskor::cli
