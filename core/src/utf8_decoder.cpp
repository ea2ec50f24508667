#include "utf8_decoder.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace vaskor::utf8 {
namespace {

// One step of the decoder: a whole character, or the bytes that fail.
struct Step {
    enum class Kind : unsigned char { Character, Invalid, Incomplete };
    Kind kind;
    char32_t character;
    // Bytes of the character; of an invalid sequence, the bytes before the
    // one that cannot continue it (at least 1).
    std::size_t length;
};

// The second byte of a 3- or 4-byte form has a narrower range where the
// lead alone would allow overlong forms (E0, F0), surrogates (ED) or values
// above U+10FFFF (F4); every other continuation byte is 80 to BF.
Step step_at(std::string_view text, std::size_t at) noexcept {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80U) return {Step::Kind::Character, lead, 1};
    std::size_t width = 0;
    char32_t value = 0;
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        width = 2;
        value = lead & 0x1FU;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        width = 3;
        value = lead & 0x0FU;
        if (lead == 0xE0U) low = 0xA0U;
        if (lead == 0xEDU) high = 0x9FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        width = 4;
        value = lead & 0x07U;
        if (lead == 0xF0U) low = 0x90U;
        if (lead == 0xF4U) high = 0x8FU;
    } else {
        return {Step::Kind::Invalid, kReplacement, 1};
    }
    for (std::size_t k = 1; k < width; ++k) {
        if (text.size() - at <= k) return {Step::Kind::Incomplete, kReplacement, k};
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (next < low || next > high) return {Step::Kind::Invalid, kReplacement, k};
        value = (value << 6) | (next & 0x3FU);
        low = 0x80U;
        high = 0xBFU;
    }
    return {Step::Kind::Character, value, width};
}

// The index of the first byte at or after `at` that is not ASCII, checking
// eight bytes at a time.
std::size_t skip_ascii(std::string_view text, std::size_t at) noexcept {
    for (; text.size() - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) break;
    }
    while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80U) ++at;
    return at;
}

std::string decimal(std::size_t value) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace

Decoded decode_at(std::string_view text, std::size_t at) noexcept {
    const Step step = step_at(text, at);
    if (step.kind != Step::Kind::Character) return {kReplacement, 1};
    return {step.character, step.length};
}

std::optional<Fault> first_fault(std::string_view text) noexcept {
    for (std::size_t at = skip_ascii(text, 0); at < text.size(); at = skip_ascii(text, at)) {
        const Step step = step_at(text, at);
        switch (step.kind) {
            case Step::Kind::Character:
                at += step.length;
                break;
            case Step::Kind::Invalid:
                return Fault{at, step.length};
            case Step::Kind::Incomplete:
                return Fault{at, std::nullopt};
        }
    }
    return std::nullopt;
}

bool is_valid(std::string_view text) noexcept {
    return !first_fault(text).has_value();
}

std::string fault_message(const Fault& fault) {
    if (fault.error_len) {
        return "invalid utf-8 sequence of " + decimal(*fault.error_len) + " bytes from index " +
               decimal(fault.valid_up_to);
    }
    return "incomplete utf-8 byte sequence from index " + decimal(fault.valid_up_to);
}

}  // namespace vaskor::utf8
