#pragma once
// Routes the pages' calls to the commands: four answer at once on the
// calling (main) thread, the others run as tasks on a fixed pool of workers.

#include <array>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/command_host.hpp"
#include "commands/command_settings.hpp"
#include "webview/responder.hpp"

namespace vaskor::commands {

inline constexpr std::array<std::string_view, 12> kCommandNames = {
    "print",
    "download",
    "get_file",
    "vk_login",
    "get_json",
    "set_vk_creds",
    "get_local_hrr",
    "local_smokeview",
    "vk_password_login",
    "get_local_progress",
    "open_billing_link",
    "cancel_sign_in",
};

// One call of a page.
struct CommandCall {
    std::string command;
    nlohmann::json args = nlohmann::json::object();
    webview::Responder responder;
    std::shared_ptr<const CommandHost> host;
};

class CommandDispatcher {
  public:
    // `workers` threads run the task commands (0: one per processor, at
    // least 4).
    explicit CommandDispatcher(CommandSettings settings = CommandSettings::defaults(),
                               std::size_t workers = 0);
    CommandDispatcher(const CommandDispatcher&) = delete;
    CommandDispatcher& operator=(const CommandDispatcher&) = delete;
    // Waits for the tasks that run.
    ~CommandDispatcher();

    // Handles the call when its name is one of kCommandNames (exactly, case
    // included) and answers true; otherwise answers false and leaves the
    // responder unanswered.
    bool dispatch_command(CommandCall call);

    // Waits until every task has ended; no task may be added afterwards.
    void join();

    const CommandSettings& settings() const { return settings_; }

  private:
    CommandSettings settings_;
    boost::asio::thread_pool pool_;
};

// The rejection text of a call whose name is none of kCommandNames.
std::string command_not_found_text(std::string_view command);

}  // namespace vaskor::commands
