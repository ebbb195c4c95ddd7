// The front end's input step over the real pad read and controller port:
// scripted controllers behind the input callbacks, the controlling-port code
// from the menu logic's stand-in.
#include <gtest/gtest.h>

#include <set>

#include "front_end_trace.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/input_step.h"
#include "game/front_end/screen_records.h"
#include "platform/platform.h"
#include "serial_fixture.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using brx::test::scripted_input;
using brx::test::SerialTest;
using engine::kPadRecordBlock;
using engine::PadRecord;

constexpr uint16_t kButtonA = 0x8000;
constexpr uint16_t kButtonB = 0x4000;
constexpr uint16_t kButtonStart = 0x1000;

class InputStep : public SerialTest {
protected:
    void SetUp() override {
        SerialTest::SetUp();
        reset_trace();
        ASSERT_EQ(call(func_800052B0).v0_u32(), 0u);
        call(func_80005874, {0x0F});
        on_call(0x800A9464, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(code); });
        xlate::write(rdram, kInputWords.address, InputWords::previous_code, -1);
    }
    void TearDown() override {
        // The read left in flight must not land in the next test's queue.
        for (int pass = 0; pass < 2; pass++) {
            kestrel::deliver_external_messages(rdram);
            while (kestrel::mesg_recv(rdram, engine::kSiQueue, 0, false)) {
            }
        }
        reset_trace();
        SerialTest::TearDown();
    }

    static void hold(int port, uint16_t buttons, float x = 0.0f, float y = 0.0f) {
        auto& c = scripted_input().ports[static_cast<std::size_t>(port)];
        c.buttons = buttons;
        c.x = x;
        c.y = y;
    }
    // The ports stop answering; the controller set-up runs again and finds
    // them gone.
    void unplug(std::initializer_list<int> ports) {
        for (int port : ports) {
            scripted_input().ports[static_cast<std::size_t>(port)].answers = false;
        }
        settle();
        ASSERT_EQ(call(func_800052B0).v0_u32(), 0u);
        call(func_80005874, {0x0F});
    }
    void step() { call(func_800C383C); }
    // Frames until the pad records show what the controllers hold: each read
    // shows the sample of the read before.
    void settle() {
        step();
        step();
    }

    uint16_t pad(auto field) const { return xlate::read(rdram, kMenuPad.address, field); }
    int8_t stick(auto field) const { return xlate::read(rdram, kMenuPad.address, field); }
    int8_t port_stick(uint32_t port, auto field) const { return xlate::read(rdram, kPadRecordBlock.at(port), field); }
    int32_t connected() const { return xlate::read(rdram, kInputWords.address, InputWords::connected); }

    // The frames, counted from the first, on which MenuPad repeats the button.
    std::set<int> pulse_frames(uint16_t button, int frames, int change_at = -1, uint32_t new_code = 0) {
        std::set<int> pulsed;
        for (int f = 0; f < frames; f++) {
            if (f == change_at) {
                code = new_code;
            }
            step();
            if ((pad(MenuPad::repeat) & button) != 0) {
                pulsed.insert(f);
            }
        }
        return pulsed;
    }

    uint32_t code = 0;
};

TEST_F(InputStep, AHeldButtonPulsesOnItsPressThenSixFramesLaterThenEveryFour) {
    step();
    hold(0, kButtonA);
    step(); // the read that samples the press
    const std::set<int> pulsed = pulse_frames(kButtonA, 16);
    EXPECT_EQ(pulsed, (std::set<int>{0, 6, 10, 14}));
    EXPECT_EQ(pad(MenuPad::held) & kButtonA, kButtonA);
    EXPECT_EQ(xlate::read(rdram, kInputWords.address, InputWords::cleared), 0);
}

TEST_F(InputStep, ACodeChangeClearsTheCountersAndAButtonHeldThroughPulsesOnTheNextFrameThenEveryFour) {
    step();
    hold(0, kButtonA);
    step();
    // Pressed on frame 0, repeats on 6; the code changes on frame 8.
    const std::set<int> pulsed = pulse_frames(kButtonA, 20, 8, 1);
    EXPECT_EQ(pulsed, (std::set<int>{0, 6, 9, 13, 17}));
    for (uint32_t i = 16; i < 64; i++) {
        EXPECT_EQ(xlate::read(rdram, kInputWords.address, InputWords::counters[i]), 0) << i;
    }
    EXPECT_EQ(xlate::read(rdram, kInputWords.address, InputWords::previous_code), 1);
}

TEST_F(InputStep, ConnectedPortsAreCountedFromPortZeroUpToTheFirstGap) {
    unplug({1, 3});
    settle();
    EXPECT_EQ(connected(), 1);
}

TEST_F(InputStep, OnePortGivesItsSticksAndPortZeroItsButtonsToo) {
    hold(0, kButtonB, -0.9f, 0.9f);
    hold(2, kButtonA | kButtonStart, 0.6f, -0.4f);
    code = 2;
    settle();
    EXPECT_EQ(pad(MenuPad::held), kButtonA | kButtonB | kButtonStart);
    EXPECT_EQ(stick(MenuPad::stick_x), port_stick(2, PadRecord::stick_x));
    EXPECT_EQ(stick(MenuPad::stick_y), port_stick(2, PadRecord::stick_y));
    EXPECT_NE(port_stick(2, PadRecord::stick_x), 0);
    EXPECT_EQ(xlate::read(rdram, kMenuPad.address, MenuPad::status),
              xlate::read(rdram, kPadRecordBlock.at(2), PadRecord::status));
}

struct MergeCase {
    const char* name;
    uint32_t code;
    float x[4];
    float y[4];
    uint32_t x_from, y_from; // the port whose stick wins
};

TEST_F(InputStep, MergedPortsKeepTheLargerDeflectionAndTheNegativeOnATie) {
    const MergeCase cases[] = {
        {"two ports, larger negative", 4, {0.3f, -0.6f, 0.0f, 0.0f}, {0.8f, -0.2f, 0.0f, 0.0f}, 1, 0},
        {"two ports, a tie", 4, {0.5f, -0.5f, 0.0f, 0.0f}, {-0.7f, 0.7f, 0.0f, 0.0f}, 1, 0},
        {"two ports leave out the third", 4, {0.2f, 0.1f, -1.0f, 0.0f}, {0.0f, -0.3f, 1.0f, 0.0f}, 0, 1},
        {"four ports take the fourth", 5, {0.2f, 0.1f, -0.5f, 0.9f}, {0.0f, -0.3f, 0.4f, -0.9f}, 3, 3},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        code = c.code;
        for (int port = 0; port < 4; port++) {
            hold(port, static_cast<uint16_t>(1u << port), c.x[port], c.y[port]);
        }
        settle();
        EXPECT_EQ(stick(MenuPad::stick_x), port_stick(c.x_from, PadRecord::stick_x));
        EXPECT_EQ(stick(MenuPad::stick_y), port_stick(c.y_from, PadRecord::stick_y));
        EXPECT_EQ(pad(MenuPad::held), c.code == 5 ? 0xF : 0x3);
    }
}

// The port's emulation answers on port 0 always: here every pad record
// names a status record of the test's that reports no controller. Port 0,
// which joins in after the merge, holds nothing.
TEST_F(InputStep, AMergeWithNoConnectedPortGivesZeros) {
    constexpr uint32_t kAbsent = brx::test::kTestRecords + 0x100;
    xlate::write(rdram, kAbsent, syslib::ControllerStatus::error, uint8_t{8});
    hold(1, kButtonB, -0.9f, 0.9f);
    settle();
    for (uint32_t port = 0; port < 4; port++) {
        xlate::write(rdram, kPadRecordBlock.at(port), PadRecord::status, kAbsent);
    }
    code = 4;
    step();
    EXPECT_EQ(connected(), 0);
    EXPECT_EQ(pad(MenuPad::held), 0);
    EXPECT_EQ(pad(MenuPad::pressed), 0);
    EXPECT_EQ(pad(MenuPad::repeat), 0);
    EXPECT_EQ(stick(MenuPad::stick_x), 0);
    EXPECT_EQ(stick(MenuPad::stick_y), 0);
}

// A pad record without its status record: the read through the null
// pointer is a fault the crash report names.
TEST_F(InputStep, AReadThroughANullStatusPointerEndsInTheCrashReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::install_crash_handlers();
            settle();
            xlate::write(rdram, kPadRecordBlock.at(1), PadRecord::status, 0u);
            step();
        },
        ::testing::KilledBySignal(SIGSEGV), "==== \\[brx\\] unhandled exception 0xC0000005 at 0x");
}

} // namespace
} // namespace brx::front_end::test
