// Signature files, public keys and their Base64 text as a release server or a
// configuration could hold them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/base64.hpp"
#include "updater/minisign.hpp"
#include "updater/update_error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vaskor::updater;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto sig = MinisignSignature::from_signature_file(text);
        (void)key_id_text(sig.key_id);
    } catch (const UpdateError&) {
    }
    try {
        (void)MinisignPublicKey::from_key_file(text);
    } catch (const UpdateError&) {
    }
    try {
        (void)MinisignPublicKey::from_config(text);
    } catch (const UpdateError&) {
    }
    (void)base64_decode(text);
    return 0;
}
