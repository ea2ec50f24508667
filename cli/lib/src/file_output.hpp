#pragma once
// Small helpers for writing files through POSIX descriptors.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "result.hpp"

namespace vaskor::cli {

// The system's text for an errno value, e.g. "No space left on device".
std::string errno_text(int error);

// Owns a file descriptor and closes it unless closed earlier.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; returns the error text of a failed close.
    Result<void, std::string> close();

  private:
    int fd_;
};

// Writes all `size` bytes at `offset`, retrying interrupted writes; a write
// that makes no progress fails with "failed to write whole buffer".
Result<void, std::string> write_all_at(int fd, const char* data, std::size_t size,
                                       std::uint64_t offset);

}  // namespace vaskor::cli
