#pragma once
// Local files that a page names: opened so that no kind of file can hold a
// worker (a FIFO without a writer, /dev/zero, a terminal), and names that
// must be a model's own files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_output.hpp"
#include "result.hpp"

namespace vaskor::commands {

enum class LastLink { Follow, Refuse };

// Opens `path` for reading without waiting (a FIFO's open does not wait for
// a writer) and answers it only when it is a regular file of at most
// `max_bytes`. Errors: the system's "{} (os error {})" (a folder is "Is a
// directory (os error 21)"; a symbolic link refused with LastLink::Refuse is
// "Too many levels of symbolic links (os error 40)"), "{path} is not a
// regular file", "{path} is larger than {n} MiB".
Result<cli::FileDescriptor, std::string> open_regular_file(const std::filesystem::path& path,
                                                  LastLink last_link, std::uint64_t max_bytes);

// Reads the open file to its end, at most `max_bytes` (a file that grows
// while it is read is cut there). Error: the system's "{} (os error {})".
Result<std::string, std::string> read_to_end(const cli::FileDescriptor& file, std::uint64_t max_bytes);

// Checks that `file_name` is a model's own file "<CHID><suffix>" (such as
// "room.smv") and that `path` holds no ".." component, so that a name from
// the service can never lead out of the model's folder. Error: "{path} is not
// a model's {suffix} file: {reason}", the reason being the CHID's error text.
Result<void, std::string> check_model_file(const std::filesystem::path& path,
                                           std::string_view suffix);

}  // namespace vaskor::commands
