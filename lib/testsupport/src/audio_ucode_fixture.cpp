/*
 * Builds the audio microcode's data image byte by byte, high byte first whatever the host, and
 * hands it to tests as a span, as single halfwords or copied into RDRAM or DMEM. The image is made
 * once, on first use, and shared by the readers; the two copying functions take their bytes as an
 * argument, so a test can pass others.
 */
#include "testsupport/audio_ucode_fixture.h"

#include <vector>

#include "xlate/rsp_dispatch.h"

namespace xlate::test {

namespace {

using V = AudioUcodeDataValues;

void put16(std::vector<uint8_t>& img, uint32_t addr, uint16_t v) {
    img[addr] = static_cast<uint8_t>(v >> 8);
    img[addr + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& img, uint32_t addr, uint32_t v) {
    put16(img, addr, static_cast<uint16_t>(v >> 16));
    put16(img, addr + 2, static_cast<uint16_t>(v));
}

// Cubic (Catmull-Rom) weights at t = r/64 in Q15, exact in integers:
// 32768 x the polynomial in t is a cubic in r over 16.
int16_t cubic_tap(int64_t r, int tap) {
    // At r = 32 the four taps are -2048, 18432, 18432 and -2048, which add up to 32768, or 1.0 in
    // Q15.
    int64_t num = 0;
    switch (tap) {
    case 0: num = -r * r * r + 128 * r * r - 4096 * r; break;
    case 1: num = 3 * r * r * r - 320 * r * r + 524288; break;
    case 2: num = -3 * r * r * r + 256 * r * r + 4096 * r; break;
    default: num = r * r * r - 64 * r * r; break;
    }
    // Division truncates toward zero, so the 8 takes the sign of num to round to nearest: -63
    // becomes -71 / 16 = -4.
    int64_t q = (num >= 0 ? num + 8 : num - 8) / 16;
    // Only tap 1 at r = 0 gets here: 524288 / 16 = 32768, one more than int16_t holds.
    if (q > 32767) {
        q = 32767;
    }
    return static_cast<int16_t>(q);
}

std::vector<uint8_t> build_image() {
    std::vector<uint8_t> img(kAudioUcodeDataSize, 0);
    for (uint32_t i = 0; i < 8; i++) {
        put16(img, 0x000 + 2 * i, V::kConstants[i]);
    }
    for (uint32_t i = 0; i < 16; i++) {
        put16(img, 0x010 + 2 * i, V::kJumpTable[i]);
    }
    for (uint32_t i = 0; i < 4; i++) {
        put16(img, 0x030 + 2 * i, V::kAdpcmMasks[i]);
        put16(img, 0x038 + 2 * i, V::kAdpcmMultipliers[i]);
    }
    // Resampler position vectors; the unnamed elements of 0x060 hold filler.
    const uint16_t positions_060[8] = {0, 0x0013, 2, 0x0025, 8, 0x0037, 0x0049, 0x005B};
    for (uint32_t i = 0; i < 8; i++) {
        put16(img, 0x040 + 2 * i, static_cast<uint16_t>(2 * (i + 1)));
        put16(img, 0x050 + 2 * i, 1);
        put16(img, 0x060 + 2 * i, positions_060[i]);
        // Each vector selects one element in both halves: sel = 1 sets elements 1 and 5.
        for (uint32_t sel = 0; sel < 4; sel++) {
            put16(img, 0x070 + 0x10 * sel + 2 * i, (i % 4) == sel ? 1 : 0);
        }
        put16(img, 0x0B0 + 2 * i, V::kEnvelopeWeights[i]);
    }
    // Rows take 8 bytes each, so the last ends at 0x2BF, just below the pattern.
    for (uint32_t r = 0; r < 64; r++) {
        const auto row = audio_resample_row(r);
        for (uint32_t t = 0; t < 4; t++) {
            put16(img, 0x0C0 + 8 * r + 2 * t, static_cast<uint16_t>(row[t]));
        }
    }
    // Bytes no handler reads: a pattern, so a stray read shows.
    for (uint32_t a = 0x2C0; a < 0x320; a++) {
        img[a] = static_cast<uint8_t>(a * 37 + 11);
    }
    put32(img, 0x320, V::kSegment0);
    return img;
}

const std::vector<uint8_t>& image() {
    static const std::vector<uint8_t> img = build_image();
    return img;
}

} // namespace

std::array<int16_t, 4> audio_resample_row(uint32_t row) {
    return {cubic_tap(row, 0), cubic_tap(row, 1), cubic_tap(row, 2), cubic_tap(row, 3)};
}

std::span<const uint8_t> audio_ucode_data() { return image(); }

// The address is an offset from the image's start and is not checked; it and the next byte must
// lie inside.
uint16_t audio_ucode_data_u16(uint32_t dmem_addr) {
    const auto& img = image();
    return static_cast<uint16_t>((img[dmem_addr] << 8) | img[dmem_addr + 1]);
}

void put_audio_ucode_data(Rdram& ram, uint32_t addr, std::span<const uint8_t> img) { ram.set_bytes(addr, img); }

void load_audio_ucode_data_into_dmem(std::span<const uint8_t> img) {
    // A shorter image leaves the rest of DMEM as it was; a longer one is cut at
    // kAudioUcodeDataSize.
    for (uint32_t i = 0; i < kAudioUcodeDataSize && i < img.size(); i++) {
        rsp::dmem_set_u8(i, img[i]);
    }
}

} // namespace xlate::test
