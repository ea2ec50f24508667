#pragma once
// A plug-in whose commands are a table of handlers.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "args.hpp"
#include "webview/plugin.hpp"

namespace webview::plugins {

// A handler answers a value or an error text; handlers that answer later
// (dialogs) use the responder themselves and answer nothing here.
using Reply = Expected<nlohmann::json>;

class TablePlugin : public Plugin {
  public:
    using Sync = std::function<Reply(Args&, const Invocation&)>;
    using Async = std::function<void(Args&, Invocation&)>;

    explicit TablePlugin(std::string name) : name_(std::move(name)) {}
    [[nodiscard]] std::string name() const override { return name_; }

    void invoke(std::string_view command, Invocation inv) override;

  protected:
    void on(const std::string& command, Sync handler) { sync_[command] = std::move(handler); }
    void on_async(const std::string& command, Async handler) {
        async_[command] = std::move(handler);
    }
    void unsupported(const std::string& command);

  private:
    std::string name_;
    std::map<std::string, Sync, std::less<>> sync_;
    std::map<std::string, Async, std::less<>> async_;
};

}  // namespace webview::plugins
