// Feeds arbitrary bytes to the reader, the mesh count and both reply
// builders; the sanitizers catch memory faults, the checks wrong results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "analysis.hpp"
#include "fds_file.hpp"
#include "replies.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = zarnex::FdsFile::from_reader(text);
    if (file.ok()) {
        for (const auto& group : file.value().groups()) {
            if (group.tokens.empty() || !group.tokens.front().is_punctuation('&')) std::abort();
            // The tokens cover the group's text without gaps or overlaps.
            for (std::size_t k = 0; k < group.tokens.size(); ++k) {
                const auto& token = group.tokens[k];
                if (token.text.empty()) std::abort();
                if (k > 0) {
                    const auto& before = group.tokens[k - 1];
                    if (before.text.data() + before.text.size() != token.text.data()) std::abort();
                }
            }
            (void)group.parameters();
        }
        (void)file.value().mesh_cells();
    }
    const auto analysis = zarnex::analyse(text, 3);
    if (analysis.ok()) {
        const auto& allocation = *analysis.value().allocation;
        if (allocation.processes.size() != 3) std::abort();
        if (allocation.mesh_process.size() != analysis.value().mesh_cells.size()) std::abort();
    } else if (analysis.error().message.empty()) {
        std::abort();
    }
    (void)zarnex::analyse_json(text, 0);
    (void)zarnex::allocate_json(text, 2);
    return 0;
}
