/*
 * Reads a whole text file for a command. It opens the path following symbolic links, refuses
 * non-regular files and files over kMaxTextFileBytes, reads up to that cap and requires valid
 * UTF-8. get_file passes the result on and also prints any error to standard error.
 */
#include <fmt/format.h>

#include <cstdio>

#include "auth/utf8.hpp"
#include "commands/local_commands.hpp"
#include "commands/local_file.hpp"

namespace vaskor::commands {

Result<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    auto file = open_regular_file(path, LastLink::Follow, kMaxTextFileBytes);
    if (!file) return unexpected(file.error());
    auto bytes = read_to_end(*file, kMaxTextFileBytes);
    if (!bytes) return bytes;
    if (auto fault = auth::check_utf8(*bytes)) return unexpected(fault->message());
    return bytes;
}

Result<std::string, std::string> get_file(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    if (!text) fmt::print(stderr, "{}\n", text.error());
    return text;
}

}  // namespace vaskor::commands
