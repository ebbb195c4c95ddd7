// The HUD over the mapped match overlay: picture tables in the overlay data,
// a file table holding every picture and palette the HUD loads (a 16 x 16
// 4-bit image and a 16-colour palette), the draw record pool and an empty
// heap. The text system's start and end are only noted.
#pragma once

#include <cstdint>
#include <vector>

#include "display_list/commands.h"
#include "file_rom_fixture.h"
#include "file_table_fixture.h"
#include "front_end_trace.h"
#include "game/engine/heap_records.h"
#include "game/engine/scene_records.h"
#include "game/match/hud.h"
#include "game/match/hud_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "xlate/record.h"

namespace brx::match::test {

inline constexpr uint32_t kRecordPool = 0x80700000;
inline constexpr uint16_t kPaletteIds[] = {628, 629, 630, 632, 644, 648, 693, 2871, 760, 762, 764, 766, 768};
inline constexpr int16_t kEndOverlayTexels[] = {700, 701, 702, 703, 704, 705, 706};
inline constexpr int16_t kEndTexels[] = {710, 711, 712, 713, 714, 715, 716};
inline constexpr int16_t kTimedTexels[] = {720, 722, -1, 726, 728, 730, 732};
inline constexpr int16_t kPairTexels[] = {740, 742};
inline constexpr int16_t kStartTexels[] = {750, 752, 754};
inline constexpr int16_t kBadgePalettes[] = {760, 762, 764, 766, 768};
inline constexpr int16_t kLayoutX[] = {10, 130, 250, 370};
inline constexpr int16_t kLayoutY[] = {200, 204, 208, 212};
inline constexpr uint32_t kImageSide = 16;

// Palette entry k of the test palettes: one channel per third of them.
inline uint16_t palette_entry(uint32_t k) {
    const uint16_t five = static_cast<uint16_t>((3 * k + 1) & 0x1F);
    return static_cast<uint16_t>(five << (11 - 5 * (k % 3)) | 1);
}

// Texel (x, y) of every test image: the palette index the diagonal gives.
inline uint8_t image_texel(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((x + y) & 0xF);
}

inline brx::test::Bytes hud_image() {
    brx::test::TexelFileFields f;
    f.column_end = kImageSide - 1;
    f.rows_minus_one = kImageSide - 1;
    f.format = 0;
    f.log2_width = 4;
    f.log2_height = 4;
    for (uint32_t y = 0; y < kImageSide; y++) {
        for (uint32_t x = 0; x < kImageSide; x += 2) {
            f.texels.push_back(static_cast<uint8_t>(image_texel(x, y) << 4 | image_texel(x + 1, y)));
        }
    }
    return brx::test::texel_file(f);
}

inline brx::test::Bytes hud_palette() {
    std::vector<uint16_t> colours;
    for (uint32_t k = 0; k < 16; k++) {
        colours.push_back(palette_entry(k));
    }
    return brx::test::palette_file(colours);
}

// Every picture and palette the HUD names, in one file table.
inline brx::test::FileTableWriter hud_files(brx::test::FileTableWriter files = {}) {
    const brx::test::Bytes image = hud_image();
    const brx::test::Bytes palette = hud_palette();
    for (uint16_t id = 628; id <= 800; id++) {
        files.plain(id, image);
    }
    files.plain(2872, image);
    for (const uint16_t id : kPaletteIds) {
        files.plain(id, palette);
    }
    return files;
}

// The HUD's tables in the overlay data, after the overlay is mapped.
inline void write_hud_tables(xlate::test::Rdram& ram) {
    const auto put = [&](const rom::RomData& table, const int16_t* values) {
        for (uint32_t k = 0; k < table.count; k++) {
            ram.set_u16(table.address + 2 * k, static_cast<uint16_t>(values[k]));
        }
    };
    put(rom::kEndBannerOverlayTexels, kEndOverlayTexels);
    put(rom::kEndBannerTexels, kEndTexels);
    put(rom::kTimedBannerTexels, kTimedTexels);
    put(rom::kPairNoticeTexels, kPairTexels);
    put(rom::kStartBannerTexels, kStartTexels);
    put(rom::kBadgeTexels, kBadgePalettes);
    put(rom::kPanelX, kLayoutX);
    put(rom::kPanelY, kLayoutY);
    ram.set_u32(rom::kClockNodeWord.address, 0x3F000000);
    ram.set_u32(rom::kHudLayerWord.address, 0x40000000);
}

// An empty draw record pool.
inline void start_record_pool(xlate::test::Rdram& ram) {
    ram.set_u32(engine::kDrawRecordPoolWord, kRecordPool);
    xlate::write(ram, engine::kDrawRecordPoolCount, int16_t{0});
    xlate::write(ram, engine::kDrawListCount, int16_t{0});
}

// The heap's free bytes, its free list walked once round.
inline uint32_t heap_free_bytes(const xlate::test::Rdram& ram) {
    const uint32_t start = ram.u32(engine::kHeapFreeList);
    uint32_t total = 0;
    uint32_t p = start;
    do {
        total += xlate::read(ram, p, engine::HeapBlock::units) * engine::kHeapUnit;
        p = xlate::read(ram, p, engine::HeapBlock::next);
    } while (p != start && total <= engine::kHeapAreaSize);
    return total;
}

inline bool hidden(const xlate::test::Rdram& ram, uint32_t node) {
    const uint32_t record = xlate::read(ram, node, engine::SceneNode::first_record);
    return (ram.u32(record) & engine::kDrawRecordNotDrawn) != 0;
}

inline void set_layer_shown(xlate::test::Rdram& ram, uint32_t node) {
    const uint32_t record = xlate::read(ram, node, engine::SceneNode::first_record);
    ram.set_u32(record, ram.u32(record) & ~engine::kDrawRecordNotDrawn);
}

class HudFixture : public MatchFixture {
protected:
    void SetUp() override {
        map();
        write_hud_tables(ram);
        brx::test::load_file_rom(ram, hud_files());
        start_record_pool(ram);
        front_end::test::record_only({0x8002910C, 0x8002924C});
    }
    void set_layer_shown(uint32_t node) { match::test::set_layer_shown(ram, node); }
    std::vector<uint32_t> list_words(uint32_t at, uint32_t commands) const {
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < 2 * commands; k++) {
            out.push_back(ram.u32(at + 4 * k));
        }
        return out;
    }
};

} // namespace brx::match::test
