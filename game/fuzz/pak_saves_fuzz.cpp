// The front end's pak saves under libFuzzer: the input is the game's note
// on a formatted pak behind the real controller port. Through the whole
// stack the note is found, every item and the whole image loaded (each read
// verified, failing blocks written back with their defaults), the image
// verified, and every unpacker run over what was read. Nothing may write
// outside the image: guard bytes lie on both sides of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/front_end/menu_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/rom_data.h"
#include "pak_host.h"
#include "pak_image.h"
#include "pak_items_fixture.h"
#include "pak_stack.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace {

using namespace brx::front_end;
using namespace brx::test;
namespace img = brx::test::pak_image;
namespace rom = brx::rom;

constexpr uint32_t kImage = 0x80300000;
constexpr uint32_t kGuardBytes = 0x100;
constexpr uint8_t kGuard = 0xA5;
constexpr uint16_t kFirstPage = 5;
constexpr uint32_t kPages = PakSaveImage::size / 256;
constexpr uint32_t kItemsWithData[] = {0, 1, 2, 3, 4, 6, 37, 38};

xlate::test::Rdram& rdram() {
    static xlate::test::Rdram memory;
    return memory;
}

void fail(const char* what) {
    std::fprintf(stderr, "pak saves: %s\n", what);
    std::abort();
}

// A one-bank pak holding the game's note, its bytes the input's.
img::Bytes pak_with_note(const uint8_t* data, std::size_t size) {
    img::Bytes pak = img::formatted(1);
    std::vector<uint16_t> pages;
    for (uint16_t p = 0; p < kPages; p++) {
        pages.push_back(static_cast<uint16_t>(kFirstPage + p));
    }
    img::set_chain(pak, 1, pages);
    img::set_entry(pak, 1, 0, {.company = kCompanyCode, .start = kFirstPage, .name = "BRX SAVE"});
    img::Bytes note(PakSaveImage::size, 0);
    std::copy_n(data, std::min(size, note.size()), note.begin());
    img::set_pages(pak, pages, note);
    return pak;
}

void plant_overlay_data() {
    plant_pak_items([](uint32_t at, uint32_t word) { xlate::wr_u32(rdram(), at, word); });
    rdram().fill(rom::kPakNoteName.address, rom::kPakNoteName.count, 0);
    const char name[] = "BRX SAVE";
    for (uint32_t i = 0; i + 1 < sizeof name; i++) {
        rdram().set_u8(rom::kPakNoteName.address + i, static_cast<uint8_t>(name[i]));
    }
    rdram().fill(rom::kPakNoteExtension.address, rom::kPakNoteExtension.count, 0);
}

void start_image() {
    rdram().fill(kImage - kGuardBytes, PakSaveImage::size + 2 * kGuardBytes, kGuard);
    rdram().fill(kImage, PakSaveImage::size, 0);
    xlate::write(rdram(), kPakSaveWords.address, PakSaveWords::image, kImage);
    xlate::write(rdram(), kPakSaveWords.address, PakSaveWords::queue, PakStack::kSiQueue);
    xlate::write(rdram(), kPakSaveWords.address, PakSaveWords::note, 0);
    xlate::write(rdram(), kMenuGlobals.address, MenuGlobals::pak_open, uint8_t{0});
    xlate::write(rdram(), kMenuGlobals.address, MenuGlobals::save_off, 0);
}

void check_guards(const char* step) {
    for (uint32_t i = 0; i < kGuardBytes; i++) {
        if (rdram().u8(kImage - kGuardBytes + i) != kGuard || rdram().u8(kImage + PakSaveImage::size + i) != kGuard) {
            fail(step);
        }
    }
}

void set_result(int32_t v) {
    xlate::write(rdram(), kPakSaveWords.address, PakSaveWords::result, v);
}

// Every unpacker over the image as the loads left it.
void unpack_everything(PakStack& stack) {
    stack.run(func_800BB358, {});
    stack.run(func_800BB06C, {});
    stack.run(func_800BA55C, {});
    stack.run(func_800BAAF4, {});
    for (const uint32_t selector : {9u, 10u, 11u}) {
        stack.run(func_800BB62C, {selector});
    }
    for (uint32_t s = 0; s < PakBlock0::slots.count; s++) {
        stack.run(func_800BC408, {brx::engine::kPortAssignments.at(0), s});
    }
    for (uint32_t i = 0; i < PakSaveImage::records.count; i++) {
        stack.run(func_800BBF58, {i});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    BankedPakHost host(pak_with_note(data, size));
    PakStack stack(rdram(), &host);
    plant_overlay_data();
    start_image();
    if (stack.run(func_800B976C, {}) != 0) {
        fail("the note was not found");
    }
    for (const uint32_t n : kItemsWithData) {
        set_result(0);
        stack.run(func_800B9B54, {pak::item_offset(rdram(), n), pak::item_length(rdram(), n)});
        check_guards("an item load wrote outside the image");
    }
    for (uint32_t n = kRecordFirstItem; n <= kLastItem; n++) {
        set_result(0);
        stack.run(func_800B9B54, {pak::item_offset(rdram(), n), pak::item_length(rdram(), n)});
    }
    set_result(0);
    stack.run(func_800B9C24, {});
    check_guards("the whole-image load wrote outside the image");
    stack.run(func_800B93A8, {});
    unpack_everything(stack);
    check_guards("an unpacker wrote outside the image");
    if (!img::check(host.image(), img::Copies::main).empty()) {
        fail("the loads left an unsound pak");
    }
    return 0;
}
