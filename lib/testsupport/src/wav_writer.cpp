/*
 * Writes 16-bit PCM samples as a WAV file: a 44-byte header, then the samples in the order given,
 * so several channels must already be interleaved.
 */
#include "testsupport/wav_writer.h"

#include <stdexcept>

#include "testsupport/files.h"

namespace xlate::test {

namespace {

void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) {
        // Low byte first: 0x1234 in 2 bytes gives 34 12.
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void put_tag(std::vector<uint8_t>& out, const char (&tag)[5]) {
    // Leaves out the literal's closing zero.
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

void write_wav(const std::filesystem::path& path, const std::vector<int16_t>& samples, int channels, int rate) {
    if (channels < 1 || rate < 1) {
        throw std::invalid_argument("write_wav: channels and rate must be positive");
    }
    const auto data_bytes = static_cast<uint32_t>(2 * samples.size());
    std::vector<uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, so 44 - 8 = 36 plus the data.
    put_le(out, 36 + data_bytes, 4);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_le(out, 16, 4);
    put_le(out, 1, 2); // PCM
    put_le(out, static_cast<uint32_t>(channels), 2);
    put_le(out, static_cast<uint32_t>(rate), 4);
    // Bytes per second: 48000 Hz in stereo gives 192000.
    put_le(out, static_cast<uint32_t>(rate * channels * 2), 4);
    put_le(out, static_cast<uint32_t>(channels * 2), 2);
    put_le(out, 16, 2);
    put_tag(out, "data");
    put_le(out, data_bytes, 4);
    for (const int16_t s : samples) {
        put_le(out, static_cast<uint16_t>(s), 2);
    }
    write_file(path, out);
}

} // namespace xlate::test
