// download_bench <api base> <run id> <dir>: downloads the run's latest
// snapshot into <dir> (quietly) and prints the seconds it took as its last
// line of standard output.

#include <fmt/format.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "user_client.hpp"

int main(int argc, char** argv) {
    using namespace vaskor::cli;
    if (argc != 4) {
        std::fputs("usage: download_bench <api base> <run id> <dir>\n", stderr);
        return 2;
    }
    auto run_id = vaskor::parse_run_id(argv[2]);
    if (!run_id) {
        std::fputs("bad run id\n", stderr);
        return 2;
    }
    // Diagnostics to standard error, errors only, as the program does
    // without a filter.
    spdlog::set_default_logger(spdlog::stderr_color_mt("download_bench"));
    spdlog::set_level(spdlog::level::err);
    UserClient client(Credentials{"bench-token"});
    client.set_base_url(argv[1]);
    client.set_quiet(true);
    const auto began = std::chrono::steady_clock::now();
    auto result = download_run(client, *run_id, argv[3], ProgressHandle{"bench", std::nullopt});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (!result) {
        fmt::print(stderr, "download failed: {}\n", format_client_error(result.error()));
        return 1;
    }
    fmt::print("{:.3f}\n", seconds);
    return 0;
}
