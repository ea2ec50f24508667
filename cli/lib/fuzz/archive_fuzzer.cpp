// Extraction of arbitrary archive bytes: never crashes and never writes
// outside the target folder.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tar_extract.hpp"

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the XXXXXX in the pattern, in place, with a unique name and creates that
// folder. The fuzzer cannot run without it, so failure aborts.
fs::path make_sandbox() {
    std::string pattern = (fs::temp_directory_path() / "archive-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return fs::path(pattern);
}

// The folder is made once per process on the first call. Cleanup is registered just after the path
// is built, so at exit it runs before the path's own destructor.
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
    // Each input starts from an empty target holding only the .vaskor folder that
    // open_private_folder then opens.
    fs::remove_all(dir);
    fs::create_directories(dir / ".vaskor");
    {
        std::ofstream out(archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto target = vaskor::cli::open_chosen_folder(dir);
    if (!target) std::abort();
    auto download = vaskor::cli::open_private_folder(*target, ".vaskor");
    if (!download) std::abort();
    vaskor::cli::FileDescriptor file(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) std::abort();
    (void)vaskor::cli::extract_archive(file.get(), *target, *download, {"room"}, nullptr);
    // Extraction's result is ignored. The check is that nothing besides the target folder and the
    // archive has appeared in the sandbox.
    for (const auto& entry : fs::directory_iterator(sandbox())) {
        const auto name = entry.path().filename();
        if (name != "dir" && name != "input.tar") std::abort();
    }
    return 0;
}
