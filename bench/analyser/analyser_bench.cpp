// Native half of the analyser benchmark: one pass is the analysis of the
// input without allocation, then the allocation of its mesh cells for 1 to
// 32 processes, each from the cells' JSON text, as the worker asks for them.
// Prints the fastest pass in microseconds (the machine is shared, so the
// fastest pass is the least disturbed one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "replies.hpp"

namespace {

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mesh cells array of an analyse reply: {"ok":{"meshCells":[...],...}}.
std::string cells_json(const std::string& reply) {
    const auto start = reply.find('[');
    const auto end = reply.find(']', start);
    return reply.substr(start, end - start + 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: analyser_bench <input.fds> <passes>\n";
        return 2;
    }
    const std::string text = read_file(argv[1]);
    const int passes = std::atoi(argv[2]);
    std::size_t checksum = 0;
    std::vector<double> micros;
    for (int pass = 0; pass < passes; ++pass) {
        const auto begin = std::chrono::steady_clock::now();
        const std::string analysis = zarnex::analyse_json(text, 0);
        const std::string cells = cells_json(analysis);
        checksum += analysis.size();
        for (std::uint32_t processes = 1; processes <= 32; ++processes) {
            checksum += zarnex::allocate_json(cells, processes).size();
        }
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
    }
    std::sort(micros.begin(), micros.end());
    std::cerr << "native reply bytes per pass: " << checksum / static_cast<std::size_t>(passes)
              << "\n";
    std::printf("%.1f\n", micros.front());
    return 0;
}
