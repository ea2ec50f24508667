#pragma once
// download_run in tests: a quiet client of a FakeService, and a run that
// collects the download's progress messages.

#include <filesystem>
#include <vector>

#include "fake_service.hpp"
#include "service_fixtures.hpp"
#include "user_client.hpp"

namespace vaskor::cli::testing {

inline RunId run_id() {
    return *parse_run_id(kRunIdText);
}

inline UserClient client_for(const FakeService& service) {
    UserClient client(Credentials{"tok"});
    client.set_base_url(service.base());
    client.set_quiet(true);
    return client;
}

struct Run {
    Result<void, ClientError> result;
    std::vector<DownloadProgress> messages;
};

inline Run download(const UserClient& client, const std::filesystem::path& dir) {
    auto [sender, receiver] = make_channel<DownloadProgress>();
    auto result = download_run(client, run_id(), dir, ProgressHandle{"tx-1", std::move(sender)});
    std::vector<DownloadProgress> messages;
    // download_run dropped every sending end, so this loop ends.
    while (auto message = receiver.recv()) messages.push_back(std::move(*message));
    return {std::move(result), std::move(messages)};
}

}  // namespace vaskor::cli::testing
