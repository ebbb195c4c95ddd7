// Creating the box of a 40-character text with slant, bold and outline
// (measure, allocate, draw, three effects, then free) against asking again
// for the same text, which the cache answers: the ratio is what it saves.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// The box table has 0x1000 bytes before the slot table begins, so the two fills in set_up must
// each stay inside their own range.
constexpr uint32_t kBoxes = 0x80100000;
constexpr uint32_t kSlots = 0x80101000;
constexpr uint32_t kSmallFont = 0x80110000;
constexpr uint32_t kText = 0x80130000;
constexpr uint32_t kFlags = 0x01 | 0x04 | 0x08;
constexpr std::string_view kSample = "abcdefgh abcdefgh abcdefgh abcdefgh abcd";
static_assert(kSample.size() == 40);

// Eight glyphs with alternating ink, and a 40-character text of them.
void set_up(xlate::test::Rdram& ram) {
    // Nine entries with the space, because the sample has spaces between its words and each of
    // them needs a record too.
    const std::string_view list = "abcdefgh ";
    for (uint32_t i = 0; i < list.size(); i++) {
        ram.set_u8(brx::rom::kSmallCharacters.address + i, static_cast<uint8_t>(list[i]));
    }
    // The zero at offset 9 ends the list.
    ram.set_u8(brx::rom::kSmallCharacters.address + static_cast<uint32_t>(list.size()), 0);
    for (uint32_t g = 0; g < list.size(); g++) {
        const uint32_t rec = kSmallFont + g * SmallGlyph::size;
        // Byte 1 cycles through 8, 9 and 10, so neighbouring glyphs differ in it: g = 4 gives 9.
        ram.set_u8(rec + 1, static_cast<uint8_t>(0x08 + (g % 3)));
        for (uint32_t r = 0; r < 14; r++) {
            // Even rows set one half of the 16 bits and odd rows the other half, so each row
            // carries the same amount of ink.
            xlate::write(ram, rec, SmallGlyph::rows, r, static_cast<uint16_t>(r % 2 == 0 ? 0x5555 : 0xAAAA));
        }
    }
    xlate::write(ram, kTextWords.address, TextWords::boxes, kBoxes);
    xlate::write(ram, kTextWords.address, TextWords::strings, kSlots);
    xlate::write(ram, kTextWords.address, TextWords::small_font, kSmallFont);
    // Zeroed tables mean that the first request finds no earlier box or string.
    ram.fill(kBoxes, kTextBoxCount * TextBox::size, 0);
    ram.fill(kSlots, kStringSlotCount * StringSlot::size, 0);
    for (uint32_t i = 0; i < kSample.size(); i++) {
        ram.set_u8(kText + i, static_cast<uint8_t>(kSample[i]));
    }
    ram.set_u8(kText + static_cast<uint32_t>(kSample.size()), 0);
}

void BM_TextBoxCreate(benchmark::State& state) {
    xlate::test::Rdram ram;
    set_up(ram);
    for (auto _ : state) {
        const uint32_t box = call(func_80028E90, ram, regs(sx(kText), kFlags)).v0_u32();
        benchmark::DoNotOptimize(box);
        // Freeing the box inside the loop keeps each round a full creation; otherwise the next
        // request would be answered from the cache.
        call(func_80028FCC, ram, regs(sx(box)));
    }
}
BENCHMARK(BM_TextBoxCreate);

void BM_TextBoxCacheHit(benchmark::State& state) {
    xlate::test::Rdram ram;
    set_up(ram);
    // Created once outside the timing and not freed, so the requests in the loop find it.
    const uint32_t box = call(func_80028E90, ram, regs(sx(kText), kFlags)).v0_u32();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(func_80028E90, ram, regs(sx(kText), kFlags)).v0_u32());
    }
    // A zero here means that the loop timed failed requests, so its figure is thrown out.
    if (box == 0) {
        state.SkipWithError("no box");
    }
}
BENCHMARK(BM_TextBoxCacheHit);

} // namespace
