// Tests of the front end's image services over the real heap, file table and
// text boxes: a synthetic file table loaded by the game's table load with two
// one-glyph fonts, the text system started, the image cache emptied, and a
// list cell whose lists end where a test closes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "display_list/commands.h"
#include "file_rom_fixture.h"
#include "front_end_trace.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/front_end/image_cache_records.h"
#include "game/front_end/images.h"
#include "game/rom_data.h"
#include "list_opening.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::front_end::test {

using brx::test::Bytes;
using brx::test::FileTableWriter;

inline constexpr uint32_t kCell = 0x80130000;
inline constexpr uint32_t kList = 0x80140000;
inline constexpr uint32_t kListBytes = 0x8000;
inline constexpr uint32_t kTexts = 0x80138000; // zero-terminated texts, 0x40 apart
inline constexpr uint32_t kOpening = 0x8013F000;

class ImageFixture : public ::testing::Test {
protected:
    void SetUp() override { reset_trace(); }

    // The file table of `files` with fonts 1 and 2 whose one glyph, 'I', is
    // a bar; the text system started; every cache entry free.
    void start(FileTableWriter files) {
        Bytes small(30, 0xFF);
        small[0] = 0;
        small[1] = 0x23;
        for (uint32_t r = 0; r < 14; r++) {
            small[2 + 2 * r] = 0xDF;
        }
        Bytes large(72, 0xFF);
        large[1] = 1;
        ram.set_u8(rom::kSmallCharacters.address, 'I');
        ram.set_u8(rom::kLargeCharacters.address, 'I');
        ram.set_words(rom::kTextPaletteSetup.address, {display_list::end_list().w0, 0});
        ram.set_words(rom::kFrameList.address, {display_list::end_list().w0, 0});
        brx::test::load_file_rom(ram, files.plain(1, small).plain(2, large));
        xlate::test::call(func_8002910C, ram, {});
        xlate::test::call(func_800B6420, ram, {});
        open_list();
    }

    uint32_t text(uint32_t n, std::string_view t) {
        const uint32_t at = kTexts + 0x40 * n;
        for (std::size_t i = 0; i < t.size(); i++) {
            ram.set_u8(at + static_cast<uint32_t>(i), static_cast<uint8_t>(t[i]));
        }
        ram.set_u8(at + static_cast<uint32_t>(t.size()), 0);
        return at;
    }

    // A fresh list: the cell at its start and the buffer filled with a
    // pattern, so a routine that writes nothing leaves both as they were.
    void open_list() {
        for (uint32_t at = kList; at < kList + kListBytes; at += 4) {
            ram.set_u32(at, 0x5A5A5A5A);
        }
        ram.set_u32(kCell, kList);
    }
    // The words written since open_list().
    std::vector<uint32_t> written() const {
        std::vector<uint32_t> words;
        for (uint32_t at = kList; at < ram.u32(kCell); at += 4) {
            words.push_back(ram.u32(at));
        }
        return words;
    }
    bool untouched() const {
        for (uint32_t at = kList; at < kList + kListBytes; at += 4) {
            if (ram.u32(at) != 0x5A5A5A5A) {
                return false;
            }
        }
        return ram.u32(kCell) == kList;
    }
    // The list closed with an end command and walked as the RSP would, called
    // from a frame's opening that sets the colour image and a matrix (the
    // list's commands are at depth 1).
    xlate::test::DisplayListWalk close_and_walk(const xlate::test::DisplayListRules& rules = {}) {
        const uint32_t at = ram.u32(kCell);
        ram.set_u32(at, display_list::end_list().w0);
        ram.set_u32(at + 4, 0);
        return walk_called_list(ram, kList, kOpening, rules);
    }

    uint32_t acquire(uint32_t key, uint32_t flags = 0) {
        return xlate::test::call(func_800B65E4, ram, xlate::test::regs(xlate::test::sx(key), flags)).v0_u32();
    }
    int32_t key_of(uint32_t entry) const { return xlate::read(ram, entry, ImageCacheEntry::key); }
    int32_t frames_left(uint32_t entry) const { return xlate::read(ram, entry, ImageCacheEntry::frames_left); }

    xlate::test::Rdram ram;
};

} // namespace brx::front_end::test
