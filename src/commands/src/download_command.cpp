/*
 * Runs a download with progress forwarding. download checks the run id and the signed-in client
 * and creates a channel. The receiver goes to a detached forwarder thread that emits each message
 * to the pages. The sender goes to download_run inside a ProgressHandle with the transaction id.
 * Both checks come before the thread, so a rejected call starts nothing.
 */
#include "commands/download_command.hpp"

#include <fmt/format.h>
#include <fmt/std.h>

#include <cstdio>
#include <system_error>
#include <thread>

#include "client_error.hpp"
#include "run_id.hpp"
#include "run_id_error.hpp"
#include "user_client.hpp"

namespace vaskor::commands {

void forward_download_progress(cli::Receiver<cli::DownloadProgress> receiver,
                               std::shared_ptr<const CommandHost> host) {
    // recv gives none once the channel is closed and empty, which ends the thread.
    while (auto message = receiver.recv()) {
        // The message's JSON text is emitted with emit_text, so the pages receive its members in
        // the order written.
        if (!host->emit_text(kDownloadProgressEvent, cli::to_json(*message))) {
            fmt::print(stderr, "could not emit {}: the application has ended\n",
                       kDownloadProgressEvent);
            return;
        }
    }
}

Result<void, std::string> download(std::shared_ptr<const CommandHost> host,
                                   const std::string& run_id, const std::filesystem::path& dir,
                                   const std::string& transaction_id) {
    fmt::print(stdout, "downloading {} to: {}\n", run_id, dir.string());
    // Flushed so the line appears at once even when standard output is buffered.
    std::fflush(stdout);
    auto parsed = parse_run_id(run_id);
    if (!parsed) return unexpected(format_run_id_error(parsed.error()));
    auto client = host->current_client();
    if (!client) return unexpected(std::string("Not signed in to Vaskor."));
    fmt::print(stderr, "downloading\n");

    auto [sender, receiver] = cli::make_channel<cli::DownloadProgress>();
    try {
        // The thread holds its own copy of the host pointer, keeping the host alive while it
        // forwards. A failure to create the thread is answered with the exception's text.
        std::thread(forward_download_progress, std::move(receiver), host).detach();
    } catch (const std::system_error& error) {
        return unexpected(std::string(error.what()));
    }
    auto done = cli::download_run(*client, *parsed, dir,
                                  cli::ProgressHandle{transaction_id, std::move(sender)});
    if (done) return {};
    // The same text is written to standard error and returned as the call's answer.
    const std::string text = cli::shown_error_text(cli::format_client_error(done.error()));
    fmt::print(stderr, "download err: {}\n", text);
    return unexpected(text);
}

}  // namespace vaskor::commands
