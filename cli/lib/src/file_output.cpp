/*
 * Owns POSIX descriptors and closes them once, and writes whole buffers at a given offset with
 * pwrite. errno values are turned into the system's message text.
 */
#include "file_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vaskor::cli {

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void, std::string> FileDescriptor::close() {
    int result = ::close(fd_);
    // fd_ is cleared even when close fails, so the destructor never closes the same number a
    // second time.
    fd_ = -1;
    if (result != 0) return unexpected(errno_text(errno));
    return {};
}

Result<void, std::string> write_all_at(int fd, const char* data, std::size_t size,
                                       std::uint64_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unexpected(errno_text(errno));
        // A write of zero bytes would loop forever with no progress, so it ends the call as a
        // failure.
        if (n == 0) return unexpected(std::string("failed to write whole buffer"));
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

}  // namespace vaskor::cli
