// An ADPCM encoder for tests, written from the decoding rules: for each frame
// it tries every code-book entry and scale, picks each code so that the
// decoded sample comes nearest the input, and keeps the choice whose decoded
// frame has the least squared error. It decodes as it goes, so it also says
// what the microcode must produce.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace xlate::test {

// Rows A and B of one code-book entry.
using BookEntry = std::array<int16_t, 16>;

// The entry of a second-order predictor s[n] = a1 s[n-1] + a2 s[n-2],
// expanded over a half frame in the decoder's 2^11 scale.
BookEntry predictor_entry(double a1, double a2);

struct AdpcmEncoded {
    std::vector<uint8_t> frames;  // 9 bytes per 16 samples
    std::vector<int16_t> decoded; // what decoding the frames gives
};

// Encodes whole frames (the input is cut to a multiple of 16) from a zero
// history, with the image's decoder factors e4 and e5.
AdpcmEncoded adpcm_encode(const std::vector<int16_t>& pcm, const std::vector<BookEntry>& book, int32_t e4, int32_t e5);

} // namespace xlate::test
