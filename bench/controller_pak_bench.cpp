// The Controller Pak routines through the whole stack (scripted game thread,
// accessory transfers, SI events, the real port, a one-bank test host),
// each against the bare block transfers it is made of, in the same run:
// - opening a formatted pak holding a 0x5000-byte note (identity, label,
//   consistency check) against as many bare block reads as the opening
//   makes; the opening's transfer count is reported;
// - writing the 0x5000-byte note in one call (640 block writes, 79 links
//   followed) against 640 bare block writes;
// - the number of save-file writes the saving thread makes for that note
//   when the pak lives in the save buffer.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "game/system_library/controller_pak.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/serial.h"
#include "pak_host.h"
#include "pak_image.h"
#include "pak_stack.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"

namespace {

using brx::test::BankedPakHost;
using brx::test::PakStack;
namespace img = brx::test::pak_image;

constexpr uint32_t kHandle = 0x80102000;
constexpr uint32_t kBlock = 0x80102100;
constexpr uint32_t kData = 0x80110000;
constexpr int32_t kNote = 1;
constexpr int32_t kNoteBytes = 0x5000;
constexpr int kNoteBlocks = kNoteBytes / 32;

// A formatted one-bank pak with an 80-page note in pages 5..84, written once.
img::Bytes pak_with_note() {
    img::Bytes image = img::formatted(1);
    std::vector<uint16_t> pages;
    for (uint16_t p = 5; p < 85; p++) {
        pages.push_back(p);
    }
    img::set_chain(image, 1, pages);
    img::set_entry(image, 1, kNote, {.start = 5, .status = 2, .name = "BENCH"});
    return image;
}

uint32_t open_pak(PakStack& stack) {
    return stack.run(func_80018040, {PakStack::kSiQueue, kHandle, 0});
}

// The transfers of an opening after the first (which also selects bank 0).
int opening_transfers(xlate::test::Rdram& rdram) {
    BankedPakHost host(pak_with_note());
    PakStack stack(rdram, &host);
    open_pak(stack);
    const int first = host.reads + host.writes;
    open_pak(stack);
    return host.reads + host.writes - first;
}

// n block reads (or writes) through the accessory transfer, on one game thread.
void bare_blocks(PakStack& stack, bool write, int n) {
    stack.on_game_thread([&](uint8_t* r, xlate_context* ctx) {
        for (int i = 0; i < n; i++) {
            const auto block = static_cast<uint32_t>(40 + i % 640);
            if (write) {
                PakStack::call(r, ctx, func_80023C60, {PakStack::kSiQueue, 0, block, kBlock, 0});
            } else {
                PakStack::call(r, ctx, func_80023FE0, {PakStack::kSiQueue, 0, block, kBlock});
            }
        }
    });
}

void BM_PakOpenWithANote(benchmark::State& state) {
    xlate::test::Rdram rdram;
    BankedPakHost host(pak_with_note());
    PakStack stack(rdram, &host);
    int transfers = 0;
    for (auto _ : state) {
        const int before = host.reads + host.writes;
        if (open_pak(stack) != 0) {
            state.SkipWithError("the opening failed");
            return;
        }
        transfers = host.reads + host.writes - before;
    }
    state.counters["transfers"] = transfers;
}
BENCHMARK(BM_PakOpenWithANote)->Unit(benchmark::kMillisecond);

// The baseline of the opening: as many bare reads, on one game thread.
void BM_PakBareReadsOfAnOpening(benchmark::State& state) {
    xlate::test::Rdram rdram;
    const int transfers = opening_transfers(rdram);
    BankedPakHost host(pak_with_note());
    PakStack stack(rdram, &host);
    for (auto _ : state) {
        bare_blocks(stack, false, transfers);
    }
    state.counters["transfers"] = transfers;
}
BENCHMARK(BM_PakBareReadsOfAnOpening)->Unit(benchmark::kMillisecond);

void BM_PakNoteWrite(benchmark::State& state) {
    xlate::test::Rdram rdram;
    BankedPakHost host(pak_with_note());
    PakStack stack(rdram, &host);
    open_pak(stack);
    for (auto _ : state) {
        const int writes = host.writes;
        if (stack.run(func_8001A79C, {kHandle, kNote, 1, 0, kNoteBytes, kData}) != 0 ||
            host.writes - writes != kNoteBlocks) {
            state.SkipWithError("the note write failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kNoteBytes);
}
BENCHMARK(BM_PakNoteWrite)->Unit(benchmark::kMillisecond);

void BM_PakBareBlockWrites640(benchmark::State& state) {
    xlate::test::Rdram rdram;
    BankedPakHost host(pak_with_note());
    PakStack stack(rdram, &host);
    for (auto _ : state) {
        bare_blocks(stack, true, kNoteBlocks);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kNoteBytes);
}
BENCHMARK(BM_PakBareBlockWrites640)->Unit(benchmark::kMillisecond);

// ---- Save-file writes for one note ----------------------------------------------

xlate::SaveData* g_save = nullptr;
std::atomic<int> g_file_writes{0};

bool save_read(uint8_t* destination, std::size_t offset, std::size_t count) {
    return g_save->read(destination, offset, count);
}
bool save_write(const uint8_t* source, std::size_t offset, std::size_t count) {
    return g_save->write(source, offset, count);
}

// Not a timing: the count of file writes the saving thread's batching makes
// of the note's 640 block writes.
void BM_PakNoteWriteSaveFileWrites(benchmark::State& state) {
    xlate::test::Rdram rdram;
    xlate::SaveData save(xlate::SaveData::Hooks{[] { return false; },
                                                [](const std::filesystem::path&, std::span<const uint8_t>) {
                                                    g_file_writes++;
                                                    return xlate::SafeWriteResult{};
                                                },
                                                [](const std::string&) {}});
    // A path the file writer is handed; it counts and writes nothing.
    xlate::register_config_path(std::filesystem::temp_directory_path());
    save.set_file_path({}, "controller_pak_bench");
    save.resize(kestrel::kPakSize);
    const img::Bytes image = pak_with_note();
    save.write(image.data(), 0, image.size());
    g_save = &save;
    const kestrel::save_callbacks before = kestrel::get_save_callbacks();
    kestrel::set_save_callbacks({save_read, save_write});
    int writes = 0;
    {
        PakStack stack(rdram, nullptr);
        open_pak(stack);
        save.start_thread();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (auto _ : state) {
            g_file_writes = 0;
            stack.run(func_8001A79C, {kHandle, kNote, 1, 0, kNoteBytes, kData});
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            writes = g_file_writes;
        }
    }
    kestrel::set_save_callbacks(before);
    g_save = nullptr;
    state.counters["save_file_writes"] = writes;
}
BENCHMARK(BM_PakNoteWriteSaveFileWrites)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
