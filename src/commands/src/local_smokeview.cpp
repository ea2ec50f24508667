/*
 * Opens a model's results in Smokeview as a detached process. The .smv name is vetted, resolved
 * against dir and checked to exist. Only then is the program, taken from SMOKEVIEW_PATH or the
 * plain name, started with that absolute path and with dir as its folder.
 */
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "auth/os_error.hpp"
#include "auth/utf8.hpp"
#include "commands/child_process.hpp"
#include "commands/local_commands.hpp"
#include "commands/local_file.hpp"

namespace vaskor::commands {

namespace {

// A set SMOKEVIEW_PATH is used only when it is valid UTF-8; when it is unset or not UTF-8, the
// bare name smokeview is run.
std::string smokeview_program() {
    const char* configured = std::getenv("SMOKEVIEW_PATH");
    if (configured != nullptr && auth::is_utf8(configured)) return configured;
    return "smokeview";
}

}  // namespace

Result<void, std::string> local_smokeview(const std::string& path, const std::string& dir) {
    const std::filesystem::path file(path);
    if (auto refused = check_model_file(file, ".smv"); !refused) return refused;
    // Only a bare file name is accepted, so "run/a.smv" is refused even though check_model_file
    // lets it through.
    if (file.has_parent_path()) {
        return unexpected(
            fmt::format("{} is not a model's .smv file: it names a folder as well", path));
    }
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(dir, error);
    if (error) return unexpected(auth::os_error_text(error.value()));
    // A model that has not run (or whose results were not downloaded) has no
    // .smv file: Smokeview would open on nothing and say nothing.
    if (!std::filesystem::is_regular_file(folder / file, error)) {
        // When the check itself fails, is_regular_file answers false, and the same no-results
        // message is given.
        return unexpected(
            fmt::format("There are no results to show in Smokeview: {} holds no {}", dir, path));
    }
    const std::string program = smokeview_program();
    auto started = start_detached({program, {(folder / file).string()}, dir});
    if (started) return {};
    // The failure is printed to standard error and is also returned with the program name added.
    fmt::print(stderr, "{}\n", started.error());
    return unexpected(
        fmt::format("Smokeview ({}) could not be started: {}", program, started.error()));
}

}  // namespace vaskor::commands
