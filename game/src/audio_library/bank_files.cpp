// The bank files' and song table's set-ups: every offset the audio manager
// read from the ROM becomes an address in place. Records inside a bank
// file become RDRAM addresses, sample data ROM addresses.
#include <cstdio>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

// Offsets come from the file unchecked: a record the sum places outside
// the console's RDRAM is not followed.
bool inside_rdram(uint32_t record, uint32_t bytes) {
    if (!xlate::inside_console_rdram(record, bytes)) {
        std::fprintf(stderr, "[brx][audio] bank record at 0x%08X lies outside RDRAM; not patched\n", record);
        return false;
    }
    return true;
}

// Adds `amount` to the word at `at`; returns the sum.
uint32_t add_to(uint8_t* rdram, uint32_t at, uint32_t amount) {
    const uint32_t sum = xlate::rd_u32(rdram, at) + amount;
    xlate::wr_u32(rdram, at, sum);
    return sum;
}

void patch_wave_table(uint8_t* rdram, uint32_t table, uint32_t file, uint32_t samples) {
    if (!inside_rdram(table, WaveTable::size) || xlate::read(rdram, table, WaveTable::patched) != 0) {
        return;
    }
    xlate::write(rdram, table, WaveTable::patched, uint8_t{1});
    add_to(rdram, table + WaveTable::base.offset, samples);
    const WaveType type = xlate::read(rdram, table, WaveTable::type);
    if (type != WaveType::adpcm && type != WaveType::raw16) {
        return;
    }
    if (type == WaveType::adpcm) {
        add_to(rdram, table + WaveTable::book.offset, file);
    }
    if (xlate::read(rdram, table, WaveTable::loop) != 0) {
        add_to(rdram, table + WaveTable::loop.offset, file);
    }
}

void patch_instrument(uint8_t* rdram, xlate_context* ctx, uint32_t instrument, uint32_t file, uint32_t samples) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_80014030, rdram, ctx, instrument, file, 0, samples);
}

} // namespace

// Bank file set-up (file a0, sample data ROM address a1). A file of another
// revision is left as it is.
extern "C" void func_80014124(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t file = arg(ctx, 0);
    const uint32_t samples = arg(ctx, 1);
    if (!inside_rdram(file, BankFile::size) || xlate::read(rdram, file, BankFile::revision) != kBankFileRevision) {
        return;
    }
    const int16_t banks = xlate::read(rdram, file, BankFile::bank_count);
    for (int32_t i = 0; i < banks; i++) {
        const uint32_t slot = file + BankFile::size + 4 * static_cast<uint32_t>(i);
        if (!inside_rdram(slot, 4)) {
            return;
        }
        const uint32_t bank = add_to(rdram, slot, file);
        if (bank == 0 || !inside_rdram(bank, Bank::size) || xlate::read(rdram, bank, Bank::patched) != 0) {
            continue;
        }
        xlate::write(rdram, bank, Bank::patched, uint8_t{1});
        if (xlate::read(rdram, bank, Bank::percussion) != 0) {
            patch_instrument(rdram, ctx, add_to(rdram, bank + Bank::percussion.offset, file), file, samples);
        }
        const int16_t instruments = xlate::read(rdram, bank, Bank::instrument_count);
        for (int32_t j = 0; j < instruments; j++) {
            const uint32_t at = bank + Bank::size + 4 * static_cast<uint32_t>(j);
            if (!inside_rdram(at, 4)) {
                break;
            }
            const uint32_t instrument = add_to(rdram, at, file);
            if (instrument != 0) {
                patch_instrument(rdram, ctx, instrument, file, samples);
            }
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80014124, 0x104, func_80014124);

// Instrument set-up (instrument a0, file a1, a2 unused, sample data ROM a3).
extern "C" void func_80014030(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t instrument = arg(ctx, 0);
    const uint32_t file = arg(ctx, 1);
    const uint32_t samples = arg(ctx, 3);
    if (!inside_rdram(instrument, Instrument::size) || xlate::read(rdram, instrument, Instrument::patched) != 0) {
        return;
    }
    xlate::write(rdram, instrument, Instrument::patched, uint8_t{1});
    const int16_t sounds = xlate::read(rdram, instrument, Instrument::sound_count);
    for (int32_t k = 0; k < sounds; k++) {
        const uint32_t at = instrument + Instrument::size + 4 * static_cast<uint32_t>(k);
        if (!inside_rdram(at, 4)) {
            return;
        }
        const uint32_t sound = add_to(rdram, at, file);
        if (!inside_rdram(sound, Sound::size) || xlate::read(rdram, sound, Sound::patched) != 0) {
            continue;
        }
        xlate::write(rdram, sound, Sound::patched, uint8_t{1});
        add_to(rdram, sound + Sound::envelope.offset, file);
        add_to(rdram, sound + Sound::key_map.offset, file);
        patch_wave_table(rdram, add_to(rdram, sound + Sound::wave_table.offset, file), file, samples);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80014030, 0xF4, func_80014030);

// Sequence table set-up (table a0, base a1): lengths and revision as given.
extern "C" void func_80014228(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t table = arg(ctx, 0);
    const uint32_t base = arg(ctx, 1);
    if (!inside_rdram(table, SequenceTable::size)) {
        return;
    }
    const int16_t count = xlate::read(rdram, table, SequenceTable::count);
    for (int32_t i = 0; i < count; i++) {
        const uint32_t entry = table + SequenceTable::size + SequenceEntry::size * static_cast<uint32_t>(i);
        if (!inside_rdram(entry, SequenceEntry::size)) {
            return;
        }
        add_to(rdram, entry + SequenceEntry::data.offset, base);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80014228, 0x50, func_80014228);
