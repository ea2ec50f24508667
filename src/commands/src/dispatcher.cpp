/*
 * Maps a call's name to its command body. print, set_vk_creds, local_smokeview and cancel_sign_in
 * run inside dispatch_command. The rest are posted to the thread pool with the call moved into the
 * task, so its responder and host live as long as the task does. Each body reads its arguments
 * with read_text_arg, runs the command and answers through resolve, resolve_text or reject. Tasks
 * reach settings_ through this, so the dispatcher must outlive them, which the destructor's join
 * ensures.
 */
#include "commands/dispatcher.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <functional>
#include <thread>

#include "commands/billing_link.hpp"
#include "commands/command_args.hpp"
#include "commands/download_command.hpp"
#include "commands/local_commands.hpp"
#include "commands/login_commands.hpp"

namespace vaskor::commands {

namespace {

std::size_t worker_count(std::size_t asked) {
    if (asked != 0) return asked;
    // hardware_concurrency may answer 0 when unknown, and max keeps at least 4 workers. For
    // example 2 processors give 4 workers and 16 give 16.
    return std::max<std::size_t>(4, std::thread::hardware_concurrency());
}

// Compact text of an answer whose members keep their order; invalid UTF-8
// is replaced rather than failing the answer.
std::string json_text(const nlohmann::ordered_json& value) {
    // Indent -1 makes the text compact. ensure_ascii false keeps non-ASCII as UTF-8, and replace
    // writes U+FFFD for invalid bytes instead of throwing.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void answer_void(const webview::Responder& responder, Result<void, std::string> outcome) {
    if (outcome) {
        // A command without a value answers null on success.
        responder.resolve(nullptr);
    } else {
        responder.reject(std::move(outcome).error());
    }
}

void answer_text(const webview::Responder& responder, Result<std::string, std::string> outcome) {
    if (outcome) {
        responder.resolve(std::move(*outcome));
    } else {
        responder.reject(std::move(outcome).error());
    }
}

// The command bodies, each reading its arguments first; an argument that
// cannot be read rejects the call and the body does not run.
void run_print(const CommandCall& call) {
    auto msg = read_text_arg(call.args, "print", "msg");
    if (!msg) {
        call.responder.reject(msg.error());
        return;
    }
    fmt::print(stderr, "{}\n", *msg);
    call.responder.resolve(nullptr);
}

void run_set_vk_creds(const CommandCall& call) {
    auto token = read_text_arg(call.args, "set_vk_creds", "token");
    if (!token) {
        call.responder.reject(token.error());
        return;
    }
    call.host->set_credentials(*token);
    call.responder.resolve(nullptr);
}

void run_local_smokeview(const CommandCall& call) {
    auto path = read_text_arg(call.args, "local_smokeview", "path");
    if (!path) {
        call.responder.reject(path.error());
        return;
    }
    auto dir = read_text_arg(call.args, "local_smokeview", "dir");
    if (!dir) {
        call.responder.reject(dir.error());
        return;
    }
    // Runs on the calling thread; local_smokeview starts the program without waiting for it.
    answer_void(call.responder, local_smokeview(*path, *dir));
}

void run_get_file(const CommandCall& call) {
    auto path = read_text_arg(call.args, "get_file", "path");
    if (!path) {
        call.responder.reject(path.error());
        return;
    }
    answer_text(call.responder, get_file(*path));
}

void run_get_json(const CommandCall& call, const CommandSettings& settings) {
    auto input = read_text_arg(call.args, "get_json", "input");
    if (!input) {
        call.responder.reject(input.error());
        return;
    }
    answer_text(call.responder, get_json(*input, settings.check_tool));
}

void run_get_local_progress(const CommandCall& call) {
    auto out_path = read_text_arg(call.args, "get_local_progress", "outPath");
    if (!out_path) {
        call.responder.reject(out_path.error());
        return;
    }
    auto progress = get_local_progress(*out_path);
    if (!progress) {
        call.responder.reject(progress.error());
        return;
    }
    // The progress, null or an object, is answered as ready text so that its member order reaches
    // the page.
    call.responder.resolve_text(json_text(*progress));
}

void run_download(const CommandCall& call) {
    auto run_id = read_text_arg(call.args, "download", "runId");
    if (!run_id) {
        call.responder.reject(run_id.error());
        return;
    }
    auto dir = read_text_arg(call.args, "download", "dir");
    if (!dir) {
        call.responder.reject(dir.error());
        return;
    }
    // All three arguments are read before the download starts, and the first unreadable one
    // rejects the call.
    auto transaction_id = read_text_arg(call.args, "download", "transactionId");
    if (!transaction_id) {
        call.responder.reject(transaction_id.error());
        return;
    }
    answer_void(call.responder, download(call.host, *run_id, *dir, *transaction_id));
}

void run_open_billing_link(const CommandCall& call) {
    auto url = read_text_arg(call.args, "open_billing_link", "url");
    if (!url) {
        call.responder.reject(url.error());
        return;
    }
    answer_void(call.responder, open_billing_link(*call.host, *url, system_opener()));
}

// A sign-in answer always resolves; a failure travels inside it as success false.
void run_login(const CommandCall& call, const LoginResponse& response) {
    call.responder.resolve_text(json_text(to_ordered_json(response)));
}

}  // namespace

std::string command_not_found_text(std::string_view command) {
    return fmt::format("Command {} not found", command);
}

CommandDispatcher::CommandDispatcher(CommandSettings settings, std::size_t workers)
    : settings_(std::move(settings)), pool_(worker_count(workers)) {}

CommandDispatcher::~CommandDispatcher() {
    pool_.join();
}

void CommandDispatcher::join() {
    pool_.join();
}

bool CommandDispatcher::dispatch_command(CommandCall call) {
    const std::string& name = call.command;
    // Commands that answer before the dispatcher returns.
    std::function<void(const CommandCall&)> task;
    if (name == "print") {
        run_print(call);
        return true;
    }
    if (name == "set_vk_creds") {
        run_set_vk_creds(call);
        return true;
    }
    if (name == "local_smokeview") {
        run_local_smokeview(call);
        return true;
    }
    if (name == "cancel_sign_in") {
        // The browser sign-in the user cancelled stops waiting at once: its
        // port closes, so its browser tab can no longer sign anyone in.
        if (settings_.sign_in.waiting) settings_.sign_in.waiting->cancel();
        // Answered with null whether or not a sign-in was waiting.
        call.responder.resolve(nullptr);
        return true;
    }
    if (name == "download") {
        task = run_download;
    } else if (name == "get_file") {
        task = run_get_file;
    } else if (name == "get_json") {
        // The settings are read through this when the task runs, not when it is posted.
        task = [this](const CommandCall& c) { run_get_json(c, settings_); };
    } else if (name == "get_local_hrr") {
        // get_local_hrr always answers null.
        task = [](const CommandCall& c) { c.responder.resolve(nullptr); };
    } else if (name == "get_local_progress") {
        task = run_get_local_progress;
    } else if (name == "open_billing_link") {
        task = run_open_billing_link;
    } else if (name == "vk_login") {
        task = [this](const CommandCall& c) { run_login(c, vk_login(*c.host, settings_)); };
    } else if (name == "vk_password_login") {
        task = [this](const CommandCall& c) {
            run_login(c, vk_password_login(*c.host, settings_));
        };
    } else {
        // The call is not answered here; the caller must reject it, for example with
        // command_not_found_text.
        return false;
    }
    // `name` refers into call.command and is not used after the call has been moved into the task.
    boost::asio::post(pool_, [task = std::move(task), call = std::move(call)] {
        try {
            task(call);
        } catch (const std::exception& error) {
            // Nothing may escape into the pool; the call still gets its answer.
            call.responder.reject(error.what());
        }
    });
    return true;
}

}  // namespace vaskor::commands
