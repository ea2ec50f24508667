// Reads one .out file with parse_out_file and prints the number of points, the last simulated
// time (so that the work cannot be skipped) and the peak resident memory of the process.
//
//   out_parser_bench <file>
#include <sys/resource.h>

#include <cstdio>

#include "out_parser.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    vaskor::OutFile file{std::fopen(argv[1], "rb")};
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const auto info = vaskor::parse_out_file(std::move(file));
    const auto values = info.time_steps.values();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%zu points, last x %.2f, peak RSS %ld KiB\n", values.size(),
                values.empty() ? 0.0 : values.back().x, usage.ru_maxrss);
    return 0;
}
