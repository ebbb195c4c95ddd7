// The bank files' and song table's set-ups over files from the bank
// builder: what each offset becomes, what is patched once, what is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "testsupport/bank_builder.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using xlate::test::BankBuilder;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// Builds bank files with the bank builder, copies them into simulated RDRAM at one fixed address,
// runs the set-up there and compares the words it leaves with addresses worked out from the
// builder's own offsets. Fixture holds the builder and the indexes of the records it made, and
// at() turns a file offset into the address expected after patching. The set-up works in place, so
// each bank test makes its own Fixture and memory. The sequence table test needs no Fixture: its
// few words are written by hand.
constexpr uint32_t kFile = 0x80300000;
// Second argument of the bank set-up. Wave data is expected at this base plus its sample offset,
// while the other pointers are relative to kFile, so a mix-up of the two bases shows in the
// results.
constexpr uint32_t kSamples = 0x7CFD20;

// Two banks: the second with a percussion instrument; one raw wave shared
// by three sounds, an ADPCM wave without a loop, a looped raw wave.
struct Fixture {
    BankBuilder b;
    int wave_shared, wave_adpcm, wave_looped;
    int bank_plain, bank_percussion, percussion, first_instrument;
    int sound_looped;

    Fixture() {
        const int env = b.envelope({});
        const int keys = b.key_map({});
        wave_shared = b.wave(xlate::test::raw_wave(std::vector<int16_t>(40, 100)));
        xlate::test::BankWave adpcm;
        adpcm.adpcm = true;
        adpcm.data.assign(27, 0x10);
        adpcm.book.resize(2);
        wave_adpcm = b.wave(adpcm);
        xlate::test::BankWave looped = xlate::test::raw_wave(std::vector<int16_t>(64, -5));
        looped.looped = true;
        looped.loop = {.start = 8, .end = 60, .count = -1};
        wave_looped = b.wave(looped);
        // s0 and s1 name the same wave, and the percussion instrument uses s0 again, so a walk
        // from the banks down reaches this wave more than once.
        const int s0 = b.sound({.envelope = env, .key_map = keys, .wave = wave_shared});
        const int s1 = b.sound({.envelope = env, .key_map = keys, .wave = wave_shared});
        const int s2 = b.sound({.envelope = env, .key_map = keys, .wave = wave_adpcm});
        sound_looped = b.sound({.envelope = env, .key_map = keys, .wave = wave_looped});
        first_instrument = b.instrument({.sounds = {s0, s1}});
        const int second = b.instrument({.sounds = {s2, sound_looped}});
        percussion = b.instrument({.sounds = {s0}});
        bank_plain = b.bank({.instruments = {first_instrument, second}});
        // The instrument `second` sits in both banks, so it too is reached twice. bank_plain names
        // no percussion, which gives the zero offset that must stay zero.
        bank_percussion = b.bank({.percussion = percussion, .instruments = {second}});
    }
    uint32_t at(uint32_t offset) const { return kFile + offset; }
};

void load(xlate::test::Rdram& ram, const std::vector<uint8_t>& file) {
    ram.set_bytes(kFile, file);
}

TEST(BankFiles, PatchingCases) {
    Fixture f;
    xlate::test::Rdram ram;
    load(ram, f.b.file());
    // The file address has its top bit set, so it is sign-extended as a 32-bit MIPS register value
    // would be. kSamples has that bit clear and needs no extension.
    call(func_80014124, ram, regs(sx(kFile), kSamples));

    const uint32_t shared = f.at(f.b.wave_offset(f.wave_shared));
    const uint32_t adpcm = f.at(f.b.wave_offset(f.wave_adpcm));
    const uint32_t looped = f.at(f.b.wave_offset(f.wave_looped));
    const uint32_t plain = f.at(f.b.bank_offset(f.bank_plain));
    const uint32_t drums = f.at(f.b.bank_offset(f.bank_percussion));
    const uint32_t sound = f.at(f.b.sound_offset(f.sound_looped));
    // The values are read while this table is built, so it has to come after the call. A record's
    // pointer array follows the record directly: plain + Bank::size is the bank's first instrument
    // word. A wave base patched twice would hold 0xF9FA40 plus its offset instead of 0x7CFD20 plus
    // its offset.
    const struct {
        const char* what;
        uint32_t got;
        uint32_t want;
    } cases[] = {
        {"bank word", ram.u32(kFile + 4), plain},
        {"a zero percussion offset stays 0", read(ram, plain, Bank::percussion), 0},
        {"percussion instrument", read(ram, drums, Bank::percussion), f.at(f.b.instrument_offset(f.percussion))},
        {"instrument word", ram.u32(plain + Bank::size), f.at(f.b.instrument_offset(f.first_instrument))},
        {"sound word", ram.u32(f.at(f.b.instrument_offset(f.first_instrument)) + Instrument::size),
         f.at(f.b.sound_offset(0))},
        {"envelope", read(ram, sound, Sound::envelope), f.at(f.b.envelope_offset(0))},
        {"key map", read(ram, sound, Sound::key_map), f.at(f.b.key_map_offset(0))},
        {"wave table", read(ram, sound, Sound::wave_table), looped},
        {"a shared wave table is patched once", read(ram, shared, WaveTable::base),
         kSamples + f.b.sample_offset(f.wave_shared)},
        {"a raw loop of 0 stays 0", read(ram, shared, WaveTable::loop), 0},
        {"an ADPCM code book is always patched", read(ram, adpcm, WaveTable::book),
         f.at(f.b.book_offset(f.wave_adpcm))},
        {"an ADPCM loop of 0 stays 0", read(ram, adpcm, WaveTable::loop), 0},
        {"a raw loop", read(ram, looped, WaveTable::loop), f.at(f.b.loop_offset(f.wave_looped))},
        {"sample data", read(ram, looped, WaveTable::base), kSamples + f.b.sample_offset(f.wave_looped)},
        {"wave flag", read(ram, shared, WaveTable::patched), 1},
        {"bank flag", read(ram, drums, Bank::patched), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what;
    }
}

TEST(BankFiles, AFileOfAnotherRevisionIsLeftAsItIs) {
    Fixture f;
    f.b.revision(0x4230);
    xlate::test::Rdram ram;
    // Taken after the revision is changed, so the same altered bytes are both loaded and compared.
    const std::vector<uint8_t> file = f.b.file();
    load(ram, file);
    call(func_80014124, ram, regs(sx(kFile), kSamples));
    // Comparing the whole file catches a changed flag as well as a changed pointer.
    EXPECT_EQ(ram.bytes(kFile, file.size()), file);
}

TEST(BankFiles, ABankOffsetLeadingOutOfRdramIsNotFollowed) {
    Fixture f;
    xlate::test::Rdram ram;
    load(ram, f.b.file());
    ram.set_u32(kFile + 4, 0x7FF00000); // the first bank's offset
    call(func_80014124, ram, regs(sx(kFile), kSamples));
    // The base is still added before the bank is passed over. The 32-bit sum wraps: 0x80300000 +
    // 0x7FF00000 gives 0x00200000, which is below the 0x80000000 segment.
    EXPECT_EQ(ram.u32(kFile + 4), kFile + 0x7FF00000);
    EXPECT_EQ(ram.u32(kFile + 8), f.at(f.b.bank_offset(f.bank_percussion))) << "the next bank still patched";
}

TEST(SequenceTable, EveryEntryGetsTheBaseAndNothingElseChanges) {
    xlate::test::Rdram ram;
    constexpr uint32_t kTable = 0x80310000;
    // The low half of the first word is the count, here 2, and the high half must survive. Each
    // entry is an offset and a second word that stays as it is: 0x100 becomes 0xA092D0 + 0x100 =
    // 0xA093D0. The last word stands where a third entry would begin.
    ram.set_words(kTable, {0x12340002, 0x100, 0x40, 0x200, 0x80, 0xAAAA5555});
    call(func_80014228, ram, regs(sx(kTable), 0xA092D0));
    EXPECT_EQ(ram.u32(kTable), 0x12340002u);
    EXPECT_EQ(ram.u32(kTable + 4), 0xA093D0u);
    EXPECT_EQ(ram.u32(kTable + 8), 0x40u);
    EXPECT_EQ(ram.u32(kTable + 12), 0xA094D0u);
    EXPECT_EQ(ram.u32(kTable + 16), 0x80u);
    EXPECT_EQ(ram.u32(kTable + 20), 0xAAAA5555u) << "past the count";

    // The offset is put back to 0x100 first, so a loop that ran its body once before testing the
    // count would show here.
    ram.set_words(kTable, {0x00000000, 0x100, 0x40});
    call(func_80014228, ram, regs(sx(kTable), 0xA092D0));
    EXPECT_EQ(ram.u32(kTable + 4), 0x100u) << "count 0";
}

} // namespace

} // namespace brx::audiolib::test
