/*
 * Decodes strict padded Base64 through OpenSSL's EVP_DecodeBlock, but checks length, padding and
 * alphabet first, so only exact encodings are decoded. The answer has the padding bytes removed.
 */
#include "updater/base64.hpp"

#include <openssl/evp.h>

#include <algorithm>

namespace vaskor::updater {

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    // At most two '=' are counted as padding; a third trailing '=' stays in the body and fails the
    // alphabet check.
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    const auto body = text.substr(0, text.size() - padding);
    const bool alphabet_only = std::all_of(body.begin(), body.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '+' || c == '/';
    });
    if (!alphabet_only) return std::nullopt;

    // Each 4 characters give 3 bytes, padding included: 8 characters ending in one '=' give 6
    // bytes here, then 5 after the resize.
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes; drop them.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace vaskor::updater
