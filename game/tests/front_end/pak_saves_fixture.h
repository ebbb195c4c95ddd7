// The front end's pak saves over the whole stack: the overlay mapped with a
// synthetic item table, the image set up as at a front-end entry, and the
// pak layer's routines reaching the real controller port and SI transfer,
// with the pak in the save buffer or behind a test host of banks. The
// polling lock runs for real: a controller read is in flight before each
// locked call, as the game's frame leaves one.
#pragma once

#include <cstdint>
#include <memory>

#include "front_end_trace.h"
#include "game/engine/pads_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/rom_data.h"
#include "game/system_library/controller_pak.h"
#include "game/system_library/serial.h"
#include "kestrel/controller_port.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "overlay_fixture.h"
#include "pak_fixture.h"
#include "pak_items_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/save_data.h"

namespace brx::front_end::test {

namespace img = brx::test::pak_image;

inline constexpr uint32_t kSaveImage = 0x80300000;
inline constexpr uint32_t kSiSlots = 0x80100020;
inline constexpr uint32_t kSiCapacity = 8;
inline constexpr uint32_t kSiEvent = 0x51;
inline constexpr uint32_t kPadRecords = 0x80101000;
inline constexpr uint32_t kNoteBytes = PakSaveImage::size;

class PakSaves : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        brx::test::plant_pak_items([this](uint32_t at, uint32_t word) { plant_word(at, word); });
        plant_word(rom::kPakNoteName.address, 0x42525820);     // "BRX "
        plant_word(rom::kPakNoteName.address + 4, 0x53415645); // "SAVE"
        map();
        start_port();
        on_call(0x800007F4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kSaveImage); });
        run_landed_routines();
        enter_front_end();
    }
    void TearDown() override {
        kestrel::use_controller_port_host(nullptr);
        kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
        kestrel::deliver_external_messages(ram);
        kestrel::reset_controller_port();
        xlate::save_data().resize(0);
        kestrel::set_input_callbacks({});
    }

    // A new entry into the front end: the image kept, the pak closed.
    void enter_front_end() { xlate::test::call(xlate::get_function(0x800BC4F8), ram, {}); }
    // A new process: a fresh image and nothing of the last run in RDRAM.
    void new_process() {
        ram.fill(kSaveImage, kNoteBytes, 0);
        xlate::write(ram, kMenuGlobals.address, MenuGlobals::pak_image, 0u);
        enter_front_end();
    }

    // A locked routine as the menus call it.
    int32_t locked(uint32_t address, std::initializer_list<uint32_t> args = {}) {
        read_in_flight();
        return call_routine(address, args);
    }
    // Through the lookup: the routine itself, whose calls the hooks answer.
    int32_t call_routine(uint32_t address, std::initializer_list<uint32_t> args = {}) {
        xlate_func_t* fn = xlate::get_function(address);
        xlate::test::CallArgs a;
        uint64_t* regs[] = {&a.a0, &a.a1, &a.a2, &a.a3};
        std::size_t i = 0;
        for (const uint32_t v : args) {
            *regs[i++] = xlate::test::sx(v);
        }
        return xlate::test::call(fn, ram, a).v0_s32();
    }

    void use_save_buffer(const img::Bytes& pak) {
        host_.reset();
        kestrel::use_controller_port_host(nullptr);
        ASSERT_TRUE(xlate::save_write(pak.data(), 0, pak.size()));
    }
    brx::test::BankedPakHost& use_banked(img::Bytes pak) {
        host_ = std::make_unique<brx::test::BankedPakHost>(std::move(pak));
        kestrel::use_controller_port_host(host_.get());
        return *host_;
    }
    img::Bytes pak() {
        if (host_) {
            return host_->image();
        }
        img::Bytes out(kestrel::kPakSize);
        EXPECT_TRUE(xlate::save_read(out.data(), 0, out.size()));
        return out;
    }
    void swap_pak(const img::Bytes& other) {
        if (host_) {
            host_->image() = other;
        } else {
            ASSERT_TRUE(xlate::save_write(other.data(), 0, other.size()));
        }
    }

    img::Bytes image_bytes(uint32_t offset = 0, uint32_t count = kNoteBytes) const {
        return ram.bytes(kSaveImage + offset, count);
    }
    // The game's note on a pak: entry `index` of its directory.
    static img::Bytes note(const img::Bytes& pak, int index = 0) {
        img::Bytes data = img::note_data(pak, index);
        data.resize(std::min<std::size_t>(data.size(), kNoteBytes));
        return data;
    }
    int32_t result() const { return xlate::read(ram, kPakSaveWords.address, PakSaveWords::result); }

    std::unique_ptr<brx::test::BankedPakHost> host_;

private:
    void start_port() {
        using namespace brx::test;
        kestrel::osSetEventMesg(kestrel::kEventSi, 0, 0);
        kestrel::deliver_external_messages(ram);
        scripted_input() = {};
        scripted_input().ports[0].accessory = true;
        kestrel::set_input_callbacks(kScriptedInput);
        kestrel::osCreateMesgQueue(ram, engine::kSiQueue, kSiSlots, kSiCapacity);
        kestrel::osSetEventMesg(kestrel::kEventSi, engine::kSiQueue, kSiEvent);
        uint8_t pattern = 0;
        kestrel::osContInit(ram, engine::kSiQueue, &pattern, kPadRecords);
        xlate::save_data().resize(0);
        xlate::save_data().resize(kestrel::kPakSize);
        kestrel::set_save_callbacks({xlate::save_read, xlate::save_write});
        kestrel::reset_controller_port();
        xlate::test::call(func_800176A0, ram, xlate::test::regs(4));
    }
    // The frame's controller read, whose SI event the lock waits for.
    void read_in_flight() {
        kestrel::deliver_external_messages(ram);
        while (kestrel::mesg_recv(ram, engine::kSiQueue, 0, false)) {
        }
        kestrel::osSendMesg(ram, engine::kSiQueue, kSiEvent, 0);
    }
};

} // namespace brx::front_end::test
