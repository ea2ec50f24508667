// Extraction of arbitrary archive bytes: never crashes and never writes
// outside the target folder.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tar_extract.hpp"

namespace fs = std::filesystem;

namespace {

fs::path make_sandbox() {
    std::string pattern = (fs::temp_directory_path() / "archive-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
}

const fs::path& sandbox() {
    static const fs::path path = make_sandbox();
    static const bool cleanup_registered = [] {
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(sandbox(), ignored);
        });
        return true;
    }();
    (void)cleanup_registered;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path dir = sandbox() / "dir";
    const fs::path archive = sandbox() / "input.tar";
    fs::remove_all(dir);
    fs::create_directories(dir / ".vaskor");
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    (void)vaskor::cli::extract_archive(archive, dir, dir / ".vaskor",
                                       {"room", dir / ".vaskor" / "written"}, nullptr);
    for (const auto& entry : fs::directory_iterator(sandbox())) {
        const auto name = entry.path().filename();
        if (name != "dir" && name != "input.tar") std::abort();
    }
    return 0;
}
