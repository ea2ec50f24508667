#pragma once
// The `download` command: a run's latest stored results into a local folder,
// with every progress message forwarded to the pages as an event.

#include <filesystem>
#include <memory>
#include <string>

#include "commands/command_host.hpp"
#include "download_progress.hpp"
#include "result.hpp"

namespace vaskor::commands {

inline constexpr const char* kDownloadProgressEvent = "download-progress";

// Writes "downloading {} to: {}" to standard output, parses the run id,
// takes the signed-in client, starts a forwarder thread and downloads.
// Errors: the run id's parse error, "Not signed in to Vaskor.", or the
// download's error text (also written to standard error as "download err:").
Result<void, std::string> download(std::shared_ptr<const CommandHost> host,
                                   const std::string& run_id, const std::filesystem::path& dir,
                                   const std::string& transaction_id);

// Body of the forwarder thread: emits each message unchanged as
// "download-progress" until the channel is closed and empty, or an emit
// fails (its error is written to standard error).
void forward_download_progress(cli::Receiver<cli::DownloadProgress> receiver,
                               std::shared_ptr<const CommandHost> host);

}  // namespace vaskor::commands
