/*
 * Builds the bytes of an instrument bank file, and of the sample block that goes with it, from
 * parts registered one at a time. Adding a part returns its index, and parts refer to one another
 * by these indices. layout() turns the stored vectors into offsets, and the writers and offset
 * getters compute it afresh on each call, so an offset read earlier may be stale once another part
 * is added. Tables follow one another in the order banks, instruments, sounds, envelopes, key
 * maps, waves, loops, books, with multi-byte numbers big-endian. place() puts both blocks into a
 * ROM, the samples directly behind the file.
 */
#include "testsupport/bank_builder.h"

#include <algorithm>

namespace xlate::test {

namespace {

// Must stay a power of two, because aligned() rounds with a bit mask.
constexpr uint32_t kAlign = 8;
constexpr uint32_t kBankBytes = 0x0C;
constexpr uint32_t kInstrumentBytes = 0x10;
constexpr uint32_t kSoundBytes = 0x10;
constexpr uint32_t kEnvelopeBytes = 0x10;
constexpr uint32_t kKeyMapBytes = 0x08;
constexpr uint32_t kWaveBytes = 0x18;
// Start, end and count, four bytes each. An ADPCM loop adds sixteen 16-bit state samples: 12 + 32
// = 44 = 0x2C.
constexpr uint32_t kRawLoopBytes = 0x0C;
constexpr uint32_t kAdpcmLoopBytes = 0x2C;

// Rounds up to the next multiple of 8: 13 gives 20 & ~7 = 16, while 16 stays 16.
uint32_t aligned(uint32_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

// at() throws std::out_of_range when a write would leave the block. The cast keeps the low byte
// alone, which is why put16 and put32 can pass their values on unmasked.
void put8(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    out.at(at) = static_cast<uint8_t>(v);
}
void put16(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    put8(out, at, v >> 8);
    put8(out, at + 1, v);
}
void put32(std::vector<uint8_t>& out, uint32_t at, uint32_t v) {
    put16(out, at, v >> 16);
    put16(out, at + 2, v);
}

// Eight bytes for the order and the entry count, then 32 bytes per entry, so a book of two entries
// takes 8 + 64 = 72.
uint32_t book_bytes(const BankWave& w) {
    return 8 + 2 * static_cast<uint32_t>(w.book.size() * 16);
}

} // namespace

// Stores the samples high byte first: -2 is 0xFFFE and becomes FF FE.
BankWave raw_wave(const std::vector<int16_t>& pcm) {
    BankWave w;
    for (int16_t s : pcm) {
        w.data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
        w.data.push_back(static_cast<uint8_t>(s));
    }
    return w;
}

// Encodes the samples and keeps the frames with the book that made them. The loop state comes from
// the encoder's decoded output, not from pcm, so it holds what a decoder would have produced at
// that point.
BankWave adpcm_wave(const std::vector<int16_t>& pcm, const std::vector<BookEntry>& book, int32_t e4, int32_t e5,
                    const BankLoop* loop, std::vector<int16_t>* decoded) {
    const AdpcmEncoded enc = adpcm_encode(pcm, book, e4, e5);
    BankWave w;
    w.adpcm = true;
    w.data = enc.frames;
    w.book = book;
    if (loop != nullptr) {
        w.looped = true;
        w.loop = *loop;
        // The state is the whole 16-sample frame that contains the loop start: start 37 gives 37
        // >> 4 = 2, so samples 32 to 47 are taken.
        const std::size_t first = 16 * static_cast<std::size_t>(loop->start >> 4);
        // Where the decoded output ends early, the remaining state values stay as the caller's
        // loop had them.
        for (std::size_t i = 0; i < 16 && first + i < enc.decoded.size(); i++) {
            w.loop.state[i] = enc.decoded[first + i];
        }
    }
    if (decoded != nullptr) {
        *decoded = enc.decoded;
    }
    return w;
}

// The index returned here is what a sound stores to name this envelope. Indices between parts are
// not checked when a part is added; file() looks them up later, so parts may be added in any
// order.
int BankBuilder::envelope(const BankEnvelope& e) {
    envelopes_.push_back(e);
    return static_cast<int>(envelopes_.size()) - 1;
}
int BankBuilder::key_map(const BankKeyMap& k) {
    key_maps_.push_back(k);
    return static_cast<int>(key_maps_.size()) - 1;
}
int BankBuilder::wave(const BankWave& w) {
    waves_.push_back(w);
    return static_cast<int>(waves_.size()) - 1;
}
int BankBuilder::sound(const BankSound& s) {
    sounds_.push_back(s);
    return static_cast<int>(sounds_.size()) - 1;
}
int BankBuilder::instrument(const BankInstrument& i) {
    instruments_.push_back(i);
    return static_cast<int>(instruments_.size()) - 1;
}
int BankBuilder::bank(const BankSpec& b) {
    banks_.push_back(b);
    return static_cast<int>(banks_.size()) - 1;
}
BankBuilder& BankBuilder::revision(int16_t r) {
    revision_ = r;
    return *this;
}

// Each vector runs parallel to the builder's vector of the same parts; loops, books and samples
// run parallel to the waves.
struct BankBuilder::Layout {
    std::vector<uint32_t> banks, instruments, sounds, envelopes, key_maps, waves, loops, books, samples;
    uint32_t file_bytes = 0;
    uint32_t sample_bytes = 0;
};

BankBuilder::Layout BankBuilder::layout() const {
    Layout l;
    // The header is the revision and the bank count, two bytes each, then one offset per bank. Two
    // banks need 12 bytes, so the first bank starts at 16.
    uint32_t at = aligned(4 + 4 * static_cast<uint32_t>(banks_.size()));
    for (const BankSpec& b : banks_) {
        l.banks.push_back(at);
        // Banks and instruments end in a list of 4-byte offsets and so vary in size: a bank with
        // two instruments takes 12 + 8 = 20 bytes, and the next one starts 24 further on.
        at = aligned(at + kBankBytes + 4 * static_cast<uint32_t>(b.instruments.size()));
    }
    for (const BankInstrument& i : instruments_) {
        l.instruments.push_back(at);
        at = aligned(at + kInstrumentBytes + 4 * static_cast<uint32_t>(i.sounds.size()));
    }
    // Sounds, envelopes, key maps and waves have fixed sizes that are multiples of 8, so adding
    // the size keeps them aligned. A changed size must remain such a multiple or be rounded here.
    for (std::size_t i = 0; i < sounds_.size(); i++, at += kSoundBytes) {
        l.sounds.push_back(at);
    }
    for (std::size_t i = 0; i < envelopes_.size(); i++, at += kEnvelopeBytes) {
        l.envelopes.push_back(at);
    }
    for (std::size_t i = 0; i < key_maps_.size(); i++, at += kKeyMapBytes) {
        l.key_maps.push_back(at);
    }
    for (std::size_t i = 0; i < waves_.size(); i++, at += kWaveBytes) {
        l.waves.push_back(at);
    }
    for (const BankWave& w : waves_) {
        // Zero marks a wave without a loop. It cannot be mistaken for a real offset, since the
        // header occupies the start of the file.
        l.loops.push_back(w.looped ? at : 0);
        at = w.looped ? aligned(at + (w.adpcm ? kAdpcmLoopBytes : kRawLoopBytes)) : at;
    }
    for (const BankWave& w : waves_) {
        l.books.push_back(w.adpcm ? at : 0);
        at = w.adpcm ? aligned(at + book_bytes(w)) : at;
    }
    l.file_bytes = at;
    // Sample offsets count from the start of the sample block, not from the file, so they begin
    // again at 0.
    uint32_t sample = 0;
    for (const BankWave& w : waves_) {
        l.samples.push_back(sample);
        sample = aligned(sample + static_cast<uint32_t>(w.data.size()));
    }
    l.sample_bytes = sample;
    return l;
}

// Writes each table at the offsets of one layout. The buffer starts zeroed, so padding and fields
// not written here read as 0. Writing must agree with the sizes layout() reserved, or a record
// would run into its neighbour.
std::vector<uint8_t> BankBuilder::file() const {
    const Layout l = layout();
    std::vector<uint8_t> out(l.file_bytes, 0);
    put16(out, 0, static_cast<uint16_t>(revision_));
    put16(out, 2, static_cast<uint32_t>(banks_.size()));
    for (std::size_t i = 0; i < banks_.size(); i++) {
        const BankSpec& b = banks_[i];
        const uint32_t at = l.banks[i];
        put32(out, 4 + 4 * static_cast<uint32_t>(i), at);
        put16(out, at, static_cast<uint32_t>(b.instruments.size()));
        put32(out, at + 4, static_cast<uint32_t>(b.sample_rate));
        // A negative percussion index means the bank has none and is written as offset 0.
        put32(out, at + 8, b.percussion >= 0 ? l.instruments.at(static_cast<std::size_t>(b.percussion)) : 0);
        for (std::size_t j = 0; j < b.instruments.size(); j++) {
            put32(out, at + kBankBytes + 4 * static_cast<uint32_t>(j),
                  l.instruments.at(static_cast<std::size_t>(b.instruments[j])));
        }
    }
    for (std::size_t i = 0; i < instruments_.size(); i++) {
        const BankInstrument& n = instruments_[i];
        const uint32_t at = l.instruments[i];
        put8(out, at, n.volume);
        put8(out, at + 1, n.pan);
        put8(out, at + 2, n.priority);
        put16(out, at + 0x0C, static_cast<uint16_t>(n.bend_range));
        put16(out, at + 0x0E, static_cast<uint32_t>(n.sounds.size()));
        for (std::size_t k = 0; k < n.sounds.size(); k++) {
            put32(out, at + kInstrumentBytes + 4 * static_cast<uint32_t>(k),
                  l.sounds.at(static_cast<std::size_t>(n.sounds[k])));
        }
    }
    for (std::size_t i = 0; i < sounds_.size(); i++) {
        const BankSound& s = sounds_[i];
        const uint32_t at = l.sounds[i];
        // A sound must name an existing envelope, key map and wave. An index of -1 turns into a
        // huge size_t, so at() throws instead of writing a wrong offset.
        put32(out, at, l.envelopes.at(static_cast<std::size_t>(s.envelope)));
        put32(out, at + 4, l.key_maps.at(static_cast<std::size_t>(s.key_map)));
        put32(out, at + 8, l.waves.at(static_cast<std::size_t>(s.wave)));
        put8(out, at + 0x0C, s.pan);
        put8(out, at + 0x0D, s.volume);
    }
    for (std::size_t i = 0; i < envelopes_.size(); i++) {
        const BankEnvelope& e = envelopes_[i];
        const uint32_t at = l.envelopes[i];
        put32(out, at, static_cast<uint32_t>(e.attack_time));
        put32(out, at + 4, static_cast<uint32_t>(e.decay_time));
        put32(out, at + 8, static_cast<uint32_t>(e.release_time));
        put8(out, at + 0x0C, e.attack_volume);
        put8(out, at + 0x0D, e.decay_volume);
    }
    for (std::size_t i = 0; i < key_maps_.size(); i++) {
        const BankKeyMap& k = key_maps_[i];
        const uint32_t at = l.key_maps[i];
        put8(out, at, k.velocity_min);
        put8(out, at + 1, k.velocity_max);
        put8(out, at + 2, k.key_min);
        put8(out, at + 3, k.key_max);
        put8(out, at + 4, k.key_base);
        put8(out, at + 5, static_cast<uint8_t>(k.detune));
    }
    for (std::size_t i = 0; i < waves_.size(); i++) {
        const BankWave& w = waves_[i];
        const uint32_t at = l.waves[i];
        put32(out, at, l.samples[i]);
        put32(out, at + 4, static_cast<uint32_t>(w.data.size()));
        // The type byte is 0 for ADPCM and 1 for raw samples.
        put8(out, at + 8, w.adpcm ? 0 : 1);
        put32(out, at + 0x0C, l.loops[i]);
        put32(out, at + 0x10, l.books[i]);
        if (w.looped) {
            put32(out, l.loops[i], static_cast<uint32_t>(w.loop.start));
            put32(out, l.loops[i] + 4, w.loop.end);
            put32(out, l.loops[i] + 8, static_cast<uint32_t>(w.loop.count));
            // The test for adpcm is part of the loop condition because a raw loop has just 12
            // bytes reserved; state written there would spill into whatever follows.
            for (uint32_t s = 0; w.adpcm && s < 16; s++) {
                put16(out, l.loops[i] + kRawLoopBytes + 2 * s, static_cast<uint16_t>(w.loop.state[s]));
            }
        }
        if (w.adpcm) {
            put32(out, l.books[i], static_cast<uint32_t>(w.order));
            put32(out, l.books[i] + 4, static_cast<uint32_t>(w.book.size()));
            for (std::size_t p = 0; p < w.book.size(); p++) {
                for (uint32_t c = 0; c < 16; c++) {
                    // Entry p starts 8 + 32 * p bytes into the book: coefficient 3 of entry 1 lies
                    // at 8 + 32 + 6 = 46.
                    put16(out, l.books[i] + 8 + 32 * static_cast<uint32_t>(p) + 2 * c,
                          static_cast<uint16_t>(w.book[p][c]));
                }
            }
        }
    }
    return out;
}

std::vector<uint8_t> BankBuilder::samples() const {
    const Layout l = layout();
    std::vector<uint8_t> out(l.sample_bytes, 0);
    for (std::size_t i = 0; i < waves_.size(); i++) {
        // Each wave goes to its aligned place, and the gaps up to the next one keep their zeros.
        std::copy(waves_[i].data.begin(), waves_[i].data.end(), out.begin() + l.samples[i]);
    }
    return out;
}

// This and the getters below compute the whole layout for one number, and at() throws for an index
// that was never handed out.
uint32_t BankBuilder::bank_offset(int i) const {
    return layout().banks.at(static_cast<std::size_t>(i));
}
uint32_t BankBuilder::instrument_offset(int i) const {
    return layout().instruments.at(static_cast<std::size_t>(i));
}
uint32_t BankBuilder::sound_offset(int i) const {
    return layout().sounds.at(static_cast<std::size_t>(i));
}
uint32_t BankBuilder::envelope_offset(int i) const {
    return layout().envelopes.at(static_cast<std::size_t>(i));
}
uint32_t BankBuilder::key_map_offset(int i) const {
    return layout().key_maps.at(static_cast<std::size_t>(i));
}
uint32_t BankBuilder::wave_offset(int i) const {
    return layout().waves.at(static_cast<std::size_t>(i));
}
// Gives 0 for a wave that has no loop.
uint32_t BankBuilder::loop_offset(int i) const {
    return layout().loops.at(static_cast<std::size_t>(i));
}
// Gives 0 for a wave that is not ADPCM.
uint32_t BankBuilder::book_offset(int i) const {
    return layout().books.at(static_cast<std::size_t>(i));
}
// Relative to the sample block; add samples_rom from place() to get the ROM position.
uint32_t BankBuilder::sample_offset(int i) const {
    return layout().samples.at(static_cast<std::size_t>(i));
}

BankBuilder::Placed BankBuilder::place(RomBuilder& rom, uint32_t rom_offset) const {
    const std::vector<uint8_t> f = file();
    const std::vector<uint8_t> s = samples();
    Placed p;
    p.file_rom = rom_offset;
    p.file_bytes = static_cast<uint32_t>(f.size());
    // The file's size is a multiple of 8, so the samples are 8-aligned whenever rom_offset is.
    p.samples_rom = rom_offset + p.file_bytes;
    rom.data(p.file_rom, f);
    rom.data(p.samples_rom, s);
    return p;
}

} // namespace xlate::test
