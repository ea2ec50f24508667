#pragma once
// PKCE verifiers and their S256 challenges; the same generator draws the
// service sign-in's state.

#include <cstddef>
#include <string>
#include <string_view>

namespace vaskor::auth {

// The verifier alphabet: A-Z, a-z, 0-9, '-', '.', '_', '~'.
inline constexpr std::string_view kVerifierAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// `length` characters drawn uniformly from the verifier alphabet with the
// system's cryptographic random source. Throws std::runtime_error when that
// source fails.
std::string random_verifier(std::size_t length);

// SHA-256 over the verifier's bytes in Base64url without padding.
std::string s256_challenge(std::string_view verifier);

}  // namespace vaskor::auth
