// Synthetic bank files for the audio library's tests: banks, instruments,
// sounds, envelopes, key maps and wave tables with their loops and code
// books, written with offsets in place of pointers as the game's files are,
// and the sample data placed behind the file in a RomBuilder image.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "testsupport/adpcm_encoder.h"
#include "testsupport/rom_builder.h"

namespace xlate::test {

struct BankEnvelope {
    int32_t attack_time = 0, decay_time = -1, release_time = 0;
    uint8_t attack_volume = 127, decay_volume = 127;
};

struct BankKeyMap {
    uint8_t velocity_min = 0, velocity_max = 127, key_min = 0, key_max = 127, key_base = 60;
    int8_t detune = 0;
};

struct BankLoop {
    int32_t start = 0;
    uint32_t end = 0;
    int32_t count = -1;
    // ADPCM only: the decoded frame that holds the start.
    std::array<int16_t, 16> state{};
};

struct BankWave {
    std::vector<uint8_t> data; // big-endian 16-bit samples or 9-byte ADPCM frames
    bool adpcm = false;
    bool looped = false;
    BankLoop loop;
    int32_t order = 2;
    std::vector<BookEntry> book; // ADPCM: one entry per predictor
};

// A raw wave of 16-bit samples.
BankWave raw_wave(const std::vector<int16_t>& pcm);
// An ADPCM wave encoded with the decoder factors e4 and e5; with a loop,
// its state is taken from what decoding gives. `decoded` receives the
// samples the microcode will produce.
BankWave adpcm_wave(const std::vector<int16_t>& pcm, const std::vector<BookEntry>& book, int32_t e4, int32_t e5,
                    const BankLoop* loop = nullptr, std::vector<int16_t>* decoded = nullptr);

struct BankSound {
    int envelope = 0, key_map = 0, wave = 0; // indexes of the builder's records
    uint8_t pan = 64, volume = 127;
};

struct BankInstrument {
    uint8_t volume = 127, pan = 64, priority = 5;
    int16_t bend_range = 200;
    std::vector<int> sounds;
};

struct BankSpec {
    int32_t sample_rate = 22050;
    int percussion = -1; // instrument index, -1 = none
    std::vector<int> instruments;
};

class BankBuilder {
public:
    int envelope(const BankEnvelope& e);
    int key_map(const BankKeyMap& k);
    int wave(const BankWave& w);
    int sound(const BankSound& s);
    int instrument(const BankInstrument& i);
    int bank(const BankSpec& b);
    // The revision halfword; the game's files carry 0x4231.
    BankBuilder& revision(int16_t r);

    // The file and the sample data, every offset laid out.
    std::vector<uint8_t> file() const;
    std::vector<uint8_t> samples() const;

    // Where each record lies in the file; wave data in the sample data.
    uint32_t bank_offset(int i) const;
    uint32_t instrument_offset(int i) const;
    uint32_t sound_offset(int i) const;
    uint32_t envelope_offset(int i) const;
    uint32_t key_map_offset(int i) const;
    uint32_t wave_offset(int i) const;
    uint32_t loop_offset(int i) const; // 0 = none
    uint32_t book_offset(int i) const; // 0 = none
    uint32_t sample_offset(int i) const;

    struct Placed {
        uint32_t file_rom = 0;
        uint32_t file_bytes = 0;
        uint32_t samples_rom = 0; // directly behind the file, as in the game's images
    };
    Placed place(RomBuilder& rom, uint32_t rom_offset) const;

private:
    struct Layout;
    Layout layout() const;

    int16_t revision_ = 0x4231;
    std::vector<BankEnvelope> envelopes_;
    std::vector<BankKeyMap> key_maps_;
    std::vector<BankWave> waves_;
    std::vector<BankSound> sounds_;
    std::vector<BankInstrument> instruments_;
    std::vector<BankSpec> banks_;
};

} // namespace xlate::test
