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
    std::uint64_t blank = 0;    // ' ', '\t', '\v', '\f', '\r'
    std::uint64_t may_fit = 0;  // 'S', 'T' or a byte >= 0x80: what a line that may fit a rule
                                // of the .out reader can start with after ASCII blanks
    friend bool operator==(const LineMasks&, const LineMasks&) = default;
};

// Byte by byte.
LineMasks classify_64_bytewise(const char* bytes);

// With vector instructions where the target has them; the same result.
#if defined(__SSE2__)

inline LineMasks classify_64(const char* bytes) {
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8(4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i big_s = _mm_set1_epi8('S');
    const __m128i big_t = _mm_set1_epi8('T');
    LineMasks masks;
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i is_newline = _mm_cmpeq_epi8(v, newline);
        // '\t'..'\r' is 9..13: (v - 9) saturated down by 4 is zero exactly there.
        const __m128i control_blank =
            _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, tab), four), zero);
        const __m128i is_blank =
            _mm_andnot_si128(is_newline, _mm_or_si128(control_blank, _mm_cmpeq_epi8(v, space)));
        const __m128i is_initial = _mm_or_si128(_mm_cmpeq_epi8(v, big_s), _mm_cmpeq_epi8(v, big_t));
        const unsigned shift = 16 * part;
        masks.newline |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_newline))}
                         << shift;
        masks.blank |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_blank))}
                       << shift;
        masks.may_fit |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(is_initial) |
                                                                  _mm_movemask_epi8(v))}
                         << shift;
    }
    return masks;
}

#else

LineMasks classify_64(const char* bytes) {
    return classify_64_bytewise(bytes);
}

#endif

}  // namespace vaskor
