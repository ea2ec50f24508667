/*
 * Reports a model run's progress by feeding its .out file to the out-file parser and turning the
 * parsed info into ordered JSON. The path is first checked as a model's .out name, then opened
 * without following a final symbolic link. Failing to open gives a JSON null instead of an error.
 */
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "commands/local_commands.hpp"
#include "commands/local_file.hpp"
#include "out_parser.hpp"

namespace vaskor::commands {

Result<nlohmann::ordered_json, std::string> get_local_progress(
    const std::filesystem::path& out_path) {
    if (auto refused = check_model_file(out_path, ".out"); !refused) {
        return unexpected(refused.error());
    }
    auto file = open_regular_file(out_path, LastLink::Refuse, kMaxOutFileBytes);
    if (!file) {
        // No output to read is no progress (a model not yet run); a file of
        // the wrong kind or size is said on standard error as well.
        if (file.error().find("(os error ") == std::string::npos) {
            fmt::print(stderr, "{}\n", file.error());
        }
        return nullptr;
    }
    // left caps the total bytes handed to the parser at kMaxOutFileBytes, even if the file grows
    // after its size was checked; once the budget is spent, the reader returns 0, the same as end
    // of file.
    std::uint64_t left = kMaxOutFileBytes;
    const int fd = file->get();
    const auto info =
        parse_out_stream([fd, &left](std::span<char> buffer) -> std::optional<std::size_t> {
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
            if (want == 0) return 0;
            while (true) {
                const ssize_t n = ::read(fd, buffer.data(), want);
                if (n >= 0) {
                    left -= static_cast<std::uint64_t>(n);
                    return static_cast<std::size_t>(n);
                }
                // An interrupted read is retried; any other read error is reported to the parser
                // as nullopt.
                if (errno != EINTR) return std::nullopt;
            }
        });
    nlohmann::ordered_json answer;
    to_json(answer, info);
    return answer;
}

}  // namespace vaskor::commands
