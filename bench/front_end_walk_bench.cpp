// One screens' frame over the fullest screen set, every element showing a
// picture whose image is not loaded (its loader draws nothing), against
// plain stores of the same command words and vertices. Both report the frame's list bytes and
// vertices against the halves the game gives them, which it never checks.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "front_end_fixture.h"
#include "game/engine/scene_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "pending_routines.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace {

using namespace brx::front_end;

constexpr uint32_t kDefinitions = 0x80120000;
constexpr uint32_t kRecordPool = 0x80380000;
constexpr uint32_t kPlacements = 16;
constexpr uint32_t kTextRequests = 0x803A0000;
constexpr uint32_t kListHalf = 0x8000;
constexpr uint32_t kVertexHalf = 0x2000;
constexpr uint32_t kVertexBytes = 16;

// The pending routines give 0.
template <uint32_t Address>
void stand_in(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 0;
}

void add_stand_ins() {
#define BRX_STAND_IN(address, size, group) xlate::overlays::add_loaded_function(0x##address, stand_in<0x##address>);
    BRX_FRONT_END_PENDING_ROUTINES(BRX_STAND_IN)
#undef BRX_STAND_IN
}

struct FullScreens {
    FullScreens() {
        add_stand_ins();
        ram.set_u32(brx::engine::kDrawRecordPoolWord, kRecordPool);
        brx::test::write_placements(ram, kPlacements);
        brx::test::write_screen_views(ram);
        brx::test::write_initial_slots(ram, {});
        brx::test::write_layer_start(ram, kTextRequests);
        constexpr uint16_t kPictures[] = {brx::test::kUnloadedPicture};
        elements = brx::test::write_full_screens(ram, kDefinitions, kPlacements, kPictures);
        xlate::test::call(func_8009918C, ram, {});
    }
    // The animation fades the screens that are not current: every frame
    // starts from all of them showing.
    void walk() {
        const uint32_t first = xlate::read(ram, kScreens.at(0), FrontEndScreen::first_element);
        for (uint32_t k = 0; k < elements; k++) {
            xlate::write(ram, first + ScreenElement::size * k, ScreenElement::alpha, uint8_t{255});
        }
        xlate::test::call(func_80099238, ram, {});
    }
    uint32_t half() const { return xlate::read(ram, kScreenDriver.address, ScreenDriver::list_half); }
    uint32_t list_start() const {
        return xlate::read(ram, kScreenDriver.address, ScreenDriver::list_buffer) + kListHalf * half();
    }
    uint32_t list_bytes() const {
        return xlate::read(ram, kScreenDriver.address, ScreenDriver::list_pointer) - list_start();
    }
    uint32_t vertices() const {
        const uint32_t start =
            xlate::read(ram, kScreenDriver.address, ScreenDriver::vertex_buffer) + kVertexHalf * half();
        return (xlate::read(ram, kScreenDriver.address, ScreenDriver::vertex_pointer) - start) / kVertexBytes;
    }
    void report(benchmark::State& state) const {
        state.counters["list_bytes"] = list_bytes();
        state.counters["list_capacity"] = kListHalf;
        state.counters["vertices"] = vertices();
        state.counters["vertex_capacity"] = kVertexHalf / kVertexBytes;
        state.counters["elements"] = elements;
    }

    xlate::test::Rdram ram;
    uint32_t elements = 0;
};

void BM_FrontEndWalkFullScreens(benchmark::State& state) {
    FullScreens s;
    for (auto _ : state) {
        s.walk();
        benchmark::ClobberMemory();
    }
    s.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.list_bytes());
}
BENCHMARK(BM_FrontEndWalkFullScreens);

// The same frame's words and vertices stored one word at a time where the
// walk put them.
void BM_StoreFrontEndFrameWords(benchmark::State& state) {
    FullScreens s;
    s.walk();
    s.walk();
    const uint32_t list = s.list_start();
    const uint32_t vertices =
        xlate::read(s.ram, kScreenDriver.address, ScreenDriver::vertex_buffer) + kVertexHalf * s.half();
    std::vector<uint32_t> words;
    for (uint32_t at = list; at < list + s.list_bytes(); at += 4) {
        words.push_back(s.ram.u32(at));
    }
    const uint32_t vertex_words = s.vertices() * kVertexBytes / 4;
    for (auto _ : state) {
        for (uint32_t k = 0; k < words.size(); k++) {
            xlate::wr_u32(s.ram, list + 4 * k, words[k]);
        }
        for (uint32_t k = 0; k < vertex_words; k++) {
            xlate::wr_u32(s.ram, vertices + 4 * k, k);
        }
        benchmark::ClobberMemory();
    }
    s.report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s.list_bytes());
}
BENCHMARK(BM_StoreFrontEndFrameWords);

} // namespace
