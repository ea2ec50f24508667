/*
 * Checks that classify_64 and classify_64_bytewise give equal LineMasks for 64-byte blocks
 * covering every byte value and for random blocks, and fixes some bit positions of the bytewise
 * result.
 */
#include "line_masks.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace vaskor {
namespace {

TEST(LineMasksTest, EveryByteValueIsClassifiedAsByByte) {
    std::array<char, 64> bytes{};
    // Four blocks of 64 consecutive values cover all 256 bytes.
    for (unsigned first = 0; first < 256; first += 64) {
        for (unsigned i = 0; i < 64; ++i) bytes[i] = static_cast<char>(first + i);
        EXPECT_EQ(classify_64(bytes.data()), classify_64_bytewise(bytes.data())) << first;
    }
}

TEST(LineMasksTest, RandomTextIsClassifiedAsByByte) {
    // The fixed seed makes the 2000 rounds repeat exactly; the alphabet mixes blanks, line breaks,
    // letters, digits, a colon and bytes above 0x7F.
    std::mt19937 random{7};
    const std::string alphabet =
        " \t\v\f\r\nSTst\x80\xc2\xa0\xff"
        "AZ09:";
    std::array<char, 64> bytes{};
    for (int round = 0; round < 2000; ++round) {
        for (auto& b : bytes) b = alphabet[random() % alphabet.size()];
        ASSERT_EQ(classify_64(bytes.data()), classify_64_bytewise(bytes.data())) << round;
    }
}

TEST(LineMasksTest, BytewiseMarksTheExpectedPositions) {
    std::array<char, 64> bytes{};
    bytes.fill('x');
    bytes[0] = '\n';
    bytes[1] = ' ';
    bytes[2] = '\r';
    bytes[3] = 'S';
    bytes[62] = static_cast<char>(0xc3);
    bytes[63] = 'T';
    const LineMasks masks = classify_64_bytewise(bytes.data());
    // Bit i of a mask stands for byte i: the line break at byte 0 gives bit 0 and the blank at
    // byte 1 gives bit 1; may_fit marks bytes 2, 3, 62 and 63, that is 0xC plus the top two bits.
    EXPECT_EQ(masks.newline, 0x1ULL);
    EXPECT_EQ(masks.space, 0x2ULL);
    EXPECT_EQ(masks.may_fit, 0xCULL | (0x3ULL << 62));
}

}  // namespace
}  // namespace vaskor
