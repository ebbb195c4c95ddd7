// The note routines through the pak stack: arguments in the test's RDRAM
// records, each routine on a scripted game thread, and the note's codes of
// the tests' own.
#pragma once

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "game/system_library/controller_pak.h"
#include "game/system_library/pak_records.h"
#include "pak_fixture.h"

namespace brx::test {

inline constexpr uint16_t kNoteCompany = 0x3132;
inline constexpr uint32_t kNoteGame = 0x54455354; // "TEST"

// The routines' argument records, beside the handle's guarded area.
inline constexpr uint32_t kNoteName = kTestRecords + 0x800;
inline constexpr uint32_t kNoteExt = kTestRecords + 0x820;
inline constexpr uint32_t kNoteNumber = kTestRecords + 0x830;
inline constexpr uint32_t kNoteState = kTestRecords + 0x840;
inline constexpr uint32_t kNoteWordA = kTestRecords + 0x870;
inline constexpr uint32_t kNoteWordB = kTestRecords + 0x874;
// Note data: room for the whole of a ten-bank pak's largest note.
inline constexpr uint32_t kNoteData = 0x80110000;
inline constexpr uint32_t kNoteDataBytes = 0x40000;

// The pages first, first + 1, ... of a note `count` pages long.
inline std::vector<uint16_t> run_of(uint16_t first, int count) {
    std::vector<uint16_t> pages(static_cast<std::size_t>(count));
    std::iota(pages.begin(), pages.end(), first);
    return pages;
}

struct NoteId {
    uint16_t company = kNoteCompany;
    uint32_t game = kNoteGame;
    std::string name = "NOTE";
    std::string ext{};
};

class PakNotes : public PakTest {
protected:
    // Name and extension (16 and 4 bytes, zero-padded) into their records.
    void put_names(const NoteId& id) {
        std::vector<uint8_t> name(16, 0);
        std::vector<uint8_t> ext(4, 0);
        std::copy_n(id.name.begin(), std::min<std::size_t>(id.name.size(), 16), name.begin());
        std::copy_n(id.ext.begin(), std::min<std::size_t>(id.ext.size(), 4), ext.begin());
        rdram.set_bytes(kNoteName, name);
        rdram.set_bytes(kNoteExt, ext);
    }

    uint32_t create(const NoteId& id, int32_t size) {
        put_names(id);
        return run(func_80019720, {kPakHandleAddress, id.company, id.game, kNoteName, kNoteExt,
                                   static_cast<uint32_t>(size), kNoteNumber});
    }
    // Lookup by codes, names only when `names` is set.
    uint32_t find(const NoteId& id, bool names = true) {
        put_names(id);
        return run(func_80019ED0,
                   {kPakHandleAddress, id.company, id.game, names ? kNoteName : 0, names ? kNoteExt : 0, kNoteNumber});
    }
    uint32_t remove(const NoteId& id) {
        put_names(id);
        return run(func_8001A090, {kPakHandleAddress, id.company, id.game, kNoteName, kNoteExt});
    }
    uint32_t resize(const NoteId& id, int32_t size) {
        put_names(id);
        return run(func_8001B370,
                   {kPakHandleAddress, id.company, id.game, kNoteName, kNoteExt, static_cast<uint32_t>(size)});
    }
    uint32_t transfer(int32_t note, uint32_t flag, int32_t offset, int32_t count, uint32_t buffer = kNoteData) {
        return run(func_8001A79C, {kPakHandleAddress, static_cast<uint32_t>(note), flag, static_cast<uint32_t>(offset),
                                   static_cast<uint32_t>(count), buffer});
    }
    uint32_t state(int32_t note) {
        return run(func_800182B0, {kPakHandleAddress, static_cast<uint32_t>(note), kNoteState});
    }
    uint32_t free_space() { return run(func_8001B0D0, {kPakHandleAddress, kNoteWordA}); }
    uint32_t counts() { return run(func_8001B220, {kPakHandleAddress, kNoteWordA, kNoteWordB}); }

    int32_t number() { return static_cast<int32_t>(rdram.u32(kNoteNumber)); }
    int32_t word_a() { return static_cast<int32_t>(rdram.u32(kNoteWordA)); }
    int32_t word_b() { return static_cast<int32_t>(rdram.u32(kNoteWordB)); }

    std::vector<uint8_t> data(std::size_t count, uint32_t at = kNoteData) { return rdram.bytes(at, count); }
    void put_data(const std::vector<uint8_t>& bytes, uint32_t at = kNoteData) { rdram.set_bytes(at, bytes); }
};

// Bytes that show a shifted or misplaced block.
inline std::vector<uint8_t> pattern_bytes(std::size_t count, uint32_t seed) {
    std::vector<uint8_t> out(count);
    uint32_t x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; i++) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

} // namespace brx::test
