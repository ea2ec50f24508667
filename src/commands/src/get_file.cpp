#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "auth/os_error.hpp"
#include "auth/utf8.hpp"
#include "commands/local_commands.hpp"

namespace vaskor::commands {

Result<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return unexpected(auth::os_error_text(errno));
    std::string bytes;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int code = errno;
            ::close(fd);
            return unexpected(auth::os_error_text(code));
        }
    }
    ::close(fd);
    if (auto fault = auth::check_utf8(bytes)) return unexpected(fault->message());
    return bytes;
}

Result<std::string, std::string> get_file(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    if (!text) fmt::print(stderr, "{}\n", text.error());
    return text;
}

}  // namespace vaskor::commands
