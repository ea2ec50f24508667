// Classification of 64 bytes at a time, for finding the lines of a text that may fit a rule
// without looking at every line byte by byte.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vaskor {

// Bit i describes byte i of the 64.
struct LineMasks {
    std::uint64_t newline = 0;  // '\n'
    std::uint64_t space = 0;    // ' '
    // 'S', 'T', a control byte other than '\n', or a byte >= 0x80. A line that may fit a rule
    // of the .out reader starts, after its spaces, with one of these: its first letter, another
    // ASCII blank, or a byte of a multi-byte character (which may be Unicode white space).
    std::uint64_t may_fit = 0;
    friend bool operator==(const LineMasks&, const LineMasks&) = default;
};

// Byte by byte.
LineMasks classify_64_bytewise(const char* bytes);

// With vector instructions where the target has them; the same result.
#if defined(__SSE2__)

inline LineMasks classify_64(const char* bytes) {
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i big_s = _mm_set1_epi8('S');
    const __m128i big_t = _mm_set1_epi8('T');
    LineMasks masks;
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i is_newline = _mm_cmpeq_epi8(v, newline);
        // As signed bytes, the control bytes and those >= 0x80 are exactly those below ' '.
        const __m128i below_space = _mm_andnot_si128(is_newline, _mm_cmplt_epi8(v, space));
        const __m128i may_fit = _mm_or_si128(
            below_space, _mm_or_si128(_mm_cmpeq_epi8(v, big_s), _mm_cmpeq_epi8(v, big_t)));
        const auto bits = [](__m128i m) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))};
        };
        const unsigned shift = 16 * part;
        masks.newline |= bits(is_newline) << shift;
        masks.space |= bits(_mm_cmpeq_epi8(v, space)) << shift;
        masks.may_fit |= bits(may_fit) << shift;
    }
    return masks;
}

#else

inline LineMasks classify_64(const char* bytes) {
    return classify_64_bytewise(bytes);
}

#endif

}  // namespace vaskor
