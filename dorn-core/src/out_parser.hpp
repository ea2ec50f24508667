// Reader of FDS .out files: start and end time and the simulated time reached at each
// completed time step, with the wall-clock time at which the step was logged.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "out_file_info.hpp"

namespace vaskor {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
// An open file, closed when its owner ends.
using OutFile = std::unique_ptr<std::FILE, FileCloser>;

// Reads the file to its end and closes it. Never fails: lines that are not UTF-8, values that
// do not read and lines of other kinds are left out, and a read error ends the reading with
// what was read before it. A null file gives an empty result.
OutFileInfo parse_out_file(OutFile file);

// Fills the buffer with the next bytes of a source; returns how many (0 at the end), or
// nothing on a read error.
using ReadBlock = std::function<std::optional<std::size_t>(std::span<char> buffer)>;

// The same reading over any source of bytes.
OutFileInfo parse_out_stream(const ReadBlock& read);

}  // namespace vaskor
