#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "auth/open_browser.hpp"
#include "auth/os_error.hpp"

extern char** environ;

namespace vaskor::auth {

Result<bool, IoError> open_browser(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int status = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (status != 0) {
        return unexpected(IoError{status == ENOENT ? IoErrorKind::NotFound : IoErrorKind::Other,
                                  os_error_text(status)});
    }
    // The handler may stay in the foreground as long as the browser runs, so
    // it is reaped in the background instead of waited for here.
    std::thread([pid] {
        int child_status = 0;
        while (waitpid(pid, &child_status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace vaskor::auth
