#pragma once
// A stream of messages from native code to one callback of one page,
// created by the page and passed as a call argument.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "webview/app_handle.hpp"

namespace webview {

// The page creates a channel with `window.__VASKOR__.channel(callback)`,
// which answers an object {"__channel": <id>, "__page": <page token>} that it passes as an
// argument; native code takes it with Channel::from_arg() and sends any
// number of messages, each delivered to the callback in order.
class Channel {
  public:
    // `page` is the page-load token of the page that made the channel.
    Channel(AppHandle app, std::string window_label, std::uint64_t id, std::string page = {});

    // The channel passed under `key` in the invocation's args, or none when the
    // argument is missing or is not a channel.
    static std::optional<Channel> from_arg(const AppHandle& app, const std::string& window_label,
                                           const nlohmann::json& args, std::string_view key);

    // Sends one message; any thread. False when it can no longer be delivered.
    bool send(const nlohmann::json& message) const;

    [[nodiscard]] std::uint64_t id() const { return id_; }

  private:
    AppHandle app_;
    std::string window_label_;
    std::uint64_t id_;
    std::string page_;
};

}  // namespace webview
