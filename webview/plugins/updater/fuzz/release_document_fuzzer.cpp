// Release documents and versions as a release server could send them,
// including documents nested far deeper than the reader allows.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/release.hpp"
#include "updater/update_error.hpp"
#include "updater/updater.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto doc = vaskor::updater::ReleaseDocument::parse(text);
        (void)vaskor::cli::to_string(doc.version);
        // The offer copies the document, its notes cut, and the page receives
        // it as text.
        const vaskor::updater::Update update{doc.version, doc.version, doc.date,
                                             doc.notes,   doc.raw,     {}};
        const auto offer = update.offer_json();
        if (offer["body"].get<std::string>().size() > vaskor::updater::kMaxOfferedNotes) {
            __builtin_trap();
        }
        auto offered = offer["rawJson"];
        auto raw = doc.raw;
        offered.erase("notes");
        raw.erase("notes");
        if (offered != raw) __builtin_trap();
        (void)offer.dump();
        (void)doc.package_for("linux-x86_64");
    } catch (const vaskor::updater::UpdateError&) {
    }
    try {
        const auto version = vaskor::updater::parse_version(text);
        const auto again = vaskor::updater::parse_version(vaskor::cli::to_string(version));
        if (again != version || vaskor::cli::compare_precedence(again, version) != 0) {
            __builtin_trap();
        }
    } catch (const vaskor::updater::UpdateError&) {
    }
    return 0;
}
