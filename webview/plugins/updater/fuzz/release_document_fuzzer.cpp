// Release documents and versions as a release server could send them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/release.hpp"
#include "updater/update_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto doc = vaskor::updater::ReleaseDocument::parse(text);
        (void)doc.version.to_string();
        (void)doc.package_for("linux-x86_64");
    } catch (const vaskor::updater::UpdateError&) {
    }
    try {
        const auto version = vaskor::updater::Version::parse(text);
        if (vaskor::updater::Version::parse(version.to_string()) != version) __builtin_trap();
    } catch (const vaskor::updater::UpdateError&) {
    }
    return 0;
}
