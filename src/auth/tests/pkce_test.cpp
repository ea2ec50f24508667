/*
 * Checks the PKCE helpers: the challenge for a fixed verifier, and the length, alphabet and spread
 * of random verifiers.
 */
#include "auth/pkce.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vaskor::auth {
namespace {

// A fixed verifier with its known challenge pins down the exact transform.
TEST(Pkce, ChallengeMatchesTheStandardsExample) {
    EXPECT_EQ(s256_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersHaveTheLengthAndAlphabetAsked) {
    // The 43- and 128-character verifiers must both give a 43-character challenge.
    for (const std::size_t length : {43u, 128u}) {
        const std::string verifier = random_verifier(length);
        ASSERT_EQ(verifier.size(), length);
        EXPECT_EQ(verifier.find_first_not_of(kVerifierAlphabet), std::string::npos) << verifier;
        EXPECT_EQ(s256_challenge(verifier).size(), 43u);
    }
}

TEST(Pkce, VerifiersDifferAndUseTheWholeAlphabet) {
    std::set<std::string> drawn;
    std::set<char> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string verifier = random_verifier(128);
        drawn.insert(verifier);
        seen.insert(verifier.begin(), verifier.end());
    }
    // A repeated draw would collapse two entries, so the set must hold all 50.
    EXPECT_EQ(drawn.size(), 50u);
    // 6400 draws from 66 characters leave none unseen unless the draw is biased.
    EXPECT_EQ(seen.size(), kVerifierAlphabet.size());
}

}  // namespace
}  // namespace vaskor::auth
