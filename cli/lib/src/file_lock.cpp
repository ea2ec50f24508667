/*
 * Takes an exclusive lock on an open descriptor without waiting. On Windows it calls LockFileEx on
 * the descriptor's OS handle over the largest possible range; elsewhere it calls flock. In both
 * cases, contention is reported as false and not as an error.
 */
#include "file_lock.hpp"

#include <cerrno>

#include "file_output.hpp"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include <system_error>
#else
#include <sys/file.h>
#endif

namespace vaskor::cli {

#ifdef _WIN32

Result<bool, std::string> try_lock_exclusive(int fd) {
    auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED whole{};
    // The zeroed OVERLAPPED starts the range at offset 0, and the two MAXDWORD halves give the
    // largest length, covering the whole file.
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION) return false;
    return unexpected(std::system_category().message(static_cast<int>(error)));
}

#else

Result<bool, std::string> try_lock_exclusive(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        // A call cut short by a signal is retried instead of being reported.
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        return unexpected(errno_text(errno));
    }
}

#endif

}  // namespace vaskor::cli
