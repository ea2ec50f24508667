#include "auth/pkce.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <stdexcept>

namespace vaskor::auth {

std::string random_verifier(std::size_t length) {
    // Bytes at or above the largest multiple of the alphabet size are drawn
    // again so that every character is equally likely.
    constexpr unsigned kLimit = 256 - 256 % kVerifierAlphabet.size();
    std::string out;
    out.reserve(length);
    std::array<unsigned char, 64> pool{};
    while (out.size() < length) {
        if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1) {
            throw std::runtime_error("the system's random source failed");
        }
        for (const unsigned char byte : pool) {
            if (out.size() == length) break;
            if (byte < kLimit) out.push_back(kVerifierAlphabet[byte % kVerifierAlphabet.size()]);
        }
    }
    return out;
}

std::string s256_challenge(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    // 32 bytes encode to 44 Base64 characters plus the terminating NUL.
    std::array<unsigned char, 45> encoded{};
    const int written = EVP_EncodeBlock(encoded.data(), digest.data(), digest.size());
    std::string out(reinterpret_cast<const char*>(encoded.data()),
                    static_cast<std::size_t>(written));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return out;
}

}  // namespace vaskor::auth
