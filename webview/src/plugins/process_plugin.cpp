// "process": end or restart the program.

#include "table_plugin.hpp"
#include "webview/plugins.hpp"

namespace webview {
namespace {

using plugins::Args;
using plugins::Reply;

class ProcessPlugin : public plugins::TablePlugin {
  public:
    ProcessPlugin() : TablePlugin("process") {
        on("exit", [](Args& a, const Invocation& inv) -> Reply {
            // A missing "code" exits with 0; a "code" that is not an integer leaves Args failed,
            // so the app is not asked to exit.
            const auto code = a.integer({"code"}, false);
            if (!a.ok()) return nlohmann::json();
            inv.app.exit(static_cast<int>(code.value_or(0)));
            return nlohmann::json();
        });
        on("restart", [](Args&, const Invocation& inv) -> Reply {
            // Only a failed restart produces an error answer; otherwise the call answers null.
            if (auto status = inv.app.restart()) return *status;
            return nlohmann::json();
        });
    }
};

}  // namespace

std::unique_ptr<Plugin> process_plugin() {
    return std::make_unique<ProcessPlugin>();
}

}  // namespace webview
