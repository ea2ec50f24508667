#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "auth/utf8.hpp"
#include "commands/child_process.hpp"
#include "commands/local_commands.hpp"

namespace vaskor::commands {

namespace {

std::string smokeview_program() {
    const char* configured = std::getenv("SMOKEVIEW_PATH");
    if (configured != nullptr && auth::is_utf8(configured)) return configured;
    return "smokeview";
}

}  // namespace

Result<void, std::string> local_smokeview(const std::string& path, const std::string& dir) {
    const std::string program = smokeview_program();
    auto started = start_detached({program, {path}, dir});
    if (started) return {};
    fmt::print(stderr, "{}\n", started.error());
    return unexpected(
        fmt::format("Smokeview ({}) could not be started: {}", program, started.error()));
}

}  // namespace vaskor::commands
