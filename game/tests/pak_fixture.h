// The Controller Pak routines through the whole stack: the real controller
// port and SI transfer, the pak in the save buffer (one bank) or behind a
// test host of B banks, and each routine called on a scripted game thread.
// The fixture formats, corrupts and swaps images between calls and counts
// the transfers the port serves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/system_library/serial.h"
#include "kestrel/controller_port.h"
#include "pak_host.h"
#include "pak_image.h"
#include "serial_fixture.h"

namespace brx::test {

// Handle and buffers of the tests, behind guard bytes.
inline constexpr uint32_t kPakHandleAddress = kTestRecords + 0x100;
inline constexpr uint32_t kPakBuffer = kTestRecords + 0x200;
inline constexpr uint32_t kPakLength = kTestRecords + 0x280;
inline constexpr uint32_t kPakText = kTestRecords + 0x300;
inline constexpr uint32_t kGuardBytes = 0x40;
inline constexpr uint8_t kGuard = 0xA5;

class PakTest : public SerialTest {
protected:
    void SetUp() override {
        SerialTest::SetUp();
        call(func_800176A0, {4});
        rdram.fill(kPakHandleAddress - kGuardBytes, 0x300 + kGuardBytes, kGuard);
        rdram.fill(kPakHandleAddress, 104, 0);
    }
    void TearDown() override {
        kestrel::use_controller_port_host(nullptr);
        SerialTest::TearDown();
    }

    // The pak in the save buffer: one bank, the program's own host.
    void use_save_buffer(const pak_image::Bytes& image) {
        host_.reset();
        kestrel::use_controller_port_host(nullptr);
        set_pak_bytes(0, image);
    }
    // The pak behind a host of image.size() / 32 KB banks.
    BankedPakHost& use_banked(pak_image::Bytes image) {
        host_ = std::make_unique<BankedPakHost>(std::move(image));
        kestrel::use_controller_port_host(host_.get());
        return *host_;
    }

    pak_image::Bytes image() { return host_ ? host_->image() : pak_bytes(0, pak_image::kBankBytes); }
    // Swaps the image in place between calls (the port keeps its state).
    void swap_image(const pak_image::Bytes& image) {
        if (host_) {
            host_->image() = image;
        } else {
            set_pak_bytes(0, image);
        }
    }

    // The routine on a scripted game thread; its v0.
    uint32_t run(xlate_func_t* fn, std::vector<uint32_t> args) {
        xlate::test::ScriptedGame game(rdram);
        uint32_t v0 = 0;
        const xlate::test::ScriptedThread& caller =
            game.thread("pak", 1, kCallerPriority, [&](uint8_t* r, xlate_context* ctx) {
                v0 = game_call(r, ctx, fn, args);
                game.finish();
            });
        game.run([&](uint8_t*, xlate_context*) { game.start(caller); });
        return v0;
    }

    uint32_t open(uint32_t channel = 0) { return run(func_80018040, {kSiQueue, kPakHandleAddress, channel}); }

    bool guards_intact() const {
        return rdram.bytes(kPakHandleAddress - kGuardBytes, kGuardBytes) == filled(kGuard, kGuardBytes) &&
               rdram.bytes(kPakHandleAddress + 104, 0x100 - 104) == filled(kGuard, 0x100 - 104);
    }

    std::unique_ptr<BankedPakHost> host_;
};

// The checker's faults, joined for a failure message.
inline std::string faults_text(const std::vector<std::string>& faults) {
    std::string out;
    for (const std::string& f : faults) {
        out += f + "\n";
    }
    return out;
}

#define EXPECT_IMAGE_SOUND(image)                                                                                      \
    do {                                                                                                               \
        const auto faults_ = ::brx::test::pak_image::check(image);                                                     \
        EXPECT_TRUE(faults_.empty()) << ::brx::test::faults_text(faults_);                                             \
    } while (false)

} // namespace brx::test
