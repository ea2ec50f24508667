// Writes a synthetic FDS .out file of about the requested size: the usual header, then run-time
// diagnostic blocks (a "Time Step" line, a "Step Size" line, solver lines and per-mesh lines),
// and the closing line. Deterministic for a given set of arguments.
//
//   gen_out_file <path> <megabytes> <meshes>
#include <date/date.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Formats each line into a fixed buffer and appends it to the file. It keeps a running byte count
// that main uses to decide when the output has reached its target size.
class Writer {
  public:
    explicit Writer(std::FILE* file) : file_(file) {}
    template <typename... Args>
    void line(const char* format, Args... args) {
        // snprintf returns the length of the formatted text, which is written followed by a
        // newline; written_ adds one for that newline, so "abc" counts as 4 bytes.
        const int n = std::snprintf(buffer_, sizeof buffer_, format, args...);
        std::fwrite(buffer_, 1, static_cast<std::size_t>(n), file_);
        std::fputc('\n', file_);
        written_ += static_cast<std::size_t>(n) + 1;
    }
    std::size_t written() const { return written_; }

  private:
    std::FILE* file_;
    char buffer_[512];
    std::size_t written_ = 0;
};

// Writes everything before the first time step: the banner with the given start time, one process
// line and one grid block per mesh, and fixed parameters, ending with the heading the step blocks
// follow.
void header(Writer& out, int meshes, const std::string& start) {
    out.line("");
    out.line(" Fire Dynamics Simulator");
    out.line("");
    out.line(" Current Date     : %s", start.c_str());
    out.line(" Revision         : FDS-6.9.1-0-g889da6a-release");
    out.line(" Revision Date    : Sun Apr 7 17:05:06 2024 -0400");
    out.line(" Compiler         : ifort version 2021.7.1");
    out.line(" Compilation Date : Apr 10, 2024 09:44:33");
    out.line("");
    out.line(" MPI Enabled;    Number of MPI Processes:     %4d", meshes);
    out.line(" OpenMP Disabled");
    out.line("");
    out.line(" Job TITLE        : Warehouse fire with sprinklers");
    out.line(" Job ID string    : warehouse");
    out.line("");
    // Mesh m goes to process m - 1, so 4 meshes name processes 0 to 3; each grid is 64 x 64 x 32,
    // whose product 131072 is the cell count printed below.
    for (int m = 1; m <= meshes; ++m) {
        out.line(" Mesh %6d is assigned to MPI Process %6d", m, m - 1);
    }
    for (int m = 1; m <= meshes; ++m) {
        out.line("");
        out.line(" Grid Dimensions, Mesh %5d", m);
        out.line("");
        out.line("   Cells in the X Direction            64");
        out.line("   Cells in the Y Direction            64");
        out.line("   Cells in the Z Direction            32");
        out.line("   Number of Grid Cells            131072");
    }
    out.line("");
    out.line(" Miscellaneous Parameters");
    out.line("");
    out.line("   Simulation Start Time (s)           0.000");
    out.line("   Simulation End Time (s)          3600.000");
    out.line("   Time Shrink Factor (s/s)            1.000");
    out.line("   LES Calculation");
    out.line("   Eddy Viscosity:           Deardorff Model (C_v=0.10)");
    out.line("   Turbulent Prandtl Number:         0.500");
    out.line("   Ambient Temperature (C)          20.000");
    out.line("");
    out.line(" Run Time Diagnostics");
    out.line("");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <path> <megabytes> <meshes>\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    // A 1 MiB fully buffered stream keeps Writer's many short fwrite and fputc calls from each
    // reaching the file; the buffer is static, so it outlives the stream until fclose.
    static char io_buffer[1 << 20];
    std::setvbuf(file, io_buffer, _IOFBF, sizeof io_buffer);
    // Megabytes are decimal: an argument of 3 gives a target of 3,000,000 bytes.
    const std::size_t target = std::strtoull(argv[2], nullptr, 10) * 1'000'000ULL;
    const int meshes = std::atoi(argv[3]);

    using namespace date;
    local_seconds wall = local_days{2024_y / March / 20} + std::chrono::hours{23} +
                         std::chrono::minutes{58} + std::chrono::seconds{57};
    Writer out{file};
    header(out, meshes, format("%B %e, %Y  %H:%M:%S", wall));

    // The fixed seed, together with the fixed start time, makes the content repeat from one run to
    // the next.
    std::mt19937_64 random{20240320};
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    std::uniform_int_distribution<int> cell{1, 64};
    double total = 0.0;
    long step = 0;
    // The size is checked only between blocks, so the file ends up to one block, plus the closing
    // line, larger than the target.
    while (out.written() < target) {
        // FDS reports the first steps one by one, later ones every 100 steps.
        const long steps = step < 10 ? 1 : 100;
        const double size = 0.03 + 0.02 * unit(random);
        // Because steps is chosen before this increment, steps 1 to 10 appear one by one and then
        // 110, 210 and so on. The clock stands still through step 9. After that it advances 20 to
        // 59 s per block, since 40 times a value in [0, 1) truncates to 0..39.
        step += steps;
        // Step sizes lie in [0.03, 0.05) s, and the total grows by size times the steps covered,
        // so a 0.04 s size over a 100-step block adds 4 s.
        total += size * static_cast<double>(steps);
        wall += std::chrono::seconds{step < 10 ? 0 : 20 + static_cast<int>(40 * unit(random))};
        out.line("       Time Step %7ld   %s", step, format("%B %e, %Y  %H:%M:%S", wall).c_str());
        out.line("       Step Size:    %.3E s, Total Time: %10.2f s", size, total);
        // cell yields 1..64, so 1 + cell % 4 gives 1 to 4 iterations. In the position triples
        // below, halving the third value keeps it within 0..32, the Z cell count.
        out.line("       Pressure Iterations: %d", 1 + cell(random) % 4);
        out.line("       Maximum Velocity Error:  %.2E on Mesh %d at (%4d%4d%4d)",
                 0.05 * unit(random), 1 + cell(random) % meshes, cell(random), cell(random),
                 cell(random) / 2);
        out.line("       ---------------------------------------------------------------");
        for (int m = 1; m <= meshes; ++m) {
            out.line("       Mesh %4d, Max CFL number:  %.2E at (%3d,%3d,%3d)", m, unit(random),
                     cell(random), cell(random), cell(random) / 2);
            out.line("       Mesh %4d, Max divergence:  %.2E at (%3d,%3d,%3d)", m, unit(random),
                     cell(random), cell(random), cell(random) / 2);
            out.line("       Mesh %4d, Min divergence: %.2E at (%3d,%3d,%3d)", m, -unit(random),
                     cell(random), cell(random), cell(random) / 2);
            out.line("       Mesh %4d, Max VN number:   %.2E at (%3d,%3d,%3d)", m,
                     0.2 * unit(random), cell(random), cell(random), cell(random) / 2);
            out.line("       Mesh %4d, Total Heat Release Rate:     %10.3f kW", m,
                     2500.0 * unit(random));
            out.line("       Mesh %4d, Radiation Loss to Boundaries: %10.3f kW", m,
                     400.0 * unit(random));
        }
        out.line("");
    }
    out.line("STOP: FDS completed successfully (CHID: warehouse)");
    // Errors from buffered writes may only surface when fclose flushes, so its result decides the
    // exit status.
    if (std::fclose(file) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
