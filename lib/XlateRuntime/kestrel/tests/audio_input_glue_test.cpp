// The audio and controller calls through the game's register convention, and
// the pad states the controller port reads: queued bytes, buffer hand-over,
// the status records of controller initialisation and the stick's gate.
#include <array>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "kestrel/audio.h"
#include "kestrel/callbacks.h"
#include "kestrel/input_glue.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/os_wrappers.h"

namespace kestrel::test {

namespace {

using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;
namespace os = xlate::os;

constexpr uint32_t kBuffer = 0x80100000;
constexpr uint32_t kGlueQueue = 0x80110000;
constexpr uint32_t kPattern = 0x80110020;
constexpr uint32_t kStatus = 0x80110040;

// What the callbacks were handed and what they answer; callbacks are plain
// function pointers, so this lives at namespace scope.
struct Recorded {
    // Each accepted call adds an entry, repeats included, so the tests can check order and number
    // as well as values.
    std::vector<uint32_t> frequencies;
    // Holds the pointer itself, not a copy of the samples, so a test can check that it points into
    // RDRAM.
    std::vector<std::pair<int16_t*, std::size_t>> queued;
    std::size_t frames = 0;
    std::array<uint64_t, 4> devices{};
    struct Input {
        // A port answers unless a test says otherwise; a default Input is a connected pad at rest.
        bool answers = true;
        uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    std::array<Input, 4> inputs{};
    int polls = 0;
    std::vector<std::pair<int, bool>> rumble;
    int input_reads = 0;
};
// SetUp clears this before each Glue test. The child process of the ControllerPorts test relies on
// it starting out empty instead.
Recorded g;

const kestrel::audio_callbacks kAudio{
    .queue_samples = [](int16_t* samples, std::size_t count) { g.queued.emplace_back(samples, count); },
    .get_frames_remaining = [] { return g.frames; },
    .set_frequency = [](uint32_t hz) { g.frequencies.push_back(hz); },
};

const kestrel::input_callbacks kGlueInput{
    .poll_input = [] { g.polls++; },
    .get_input =
        [](int port, uint16_t* buttons, float* x, float* y) {
            g.input_reads++;
            const Recorded::Input& in = g.inputs[static_cast<std::size_t>(port)];
            *buttons = in.buttons;
            *x = in.x;
            *y = in.y;
            // The outputs above are written even when this is false. A pad can therefore keep its
            // old values only if the glue ignores what a refusing port wrote.
            return in.answers;
        },
    .set_rumble = [](int port, bool on) { g.rumble.emplace_back(port, on); },
    .get_connected_device_info = [](int port) { return g.devices[static_cast<std::size_t>(port)]; },
};

class Glue : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the recordings only. The port count that osContInit sets belongs to the process
        // and survives from one test to the next.
        g = {};
        kestrel::set_audio_callbacks(kAudio);
        kestrel::set_input_callbacks(kGlueInput);
    }
    void TearDown() override {
        // Empty callback sets keep later tests in this process from reaching g through the glue.
        kestrel::set_audio_callbacks({});
        kestrel::set_input_callbacks({});
    }

    // Returns the whole 64-bit register, so a sign-extended length would differ from the expected
    // zero-extended one.
    uint64_t get_length() { return xlate::test::call(os::osAiGetLength, rdram, {}).v0; }

    // osContInit through its wrapper; returns the pattern byte it stored.
    uint8_t cont_init() {
        // The addresses are sign-extended because a 32-bit address such as 0x80110000 sits in a
        // 64-bit register with its upper half set.
        const auto result = xlate::test::call(os::osContInit, rdram, regs(sx(kGlueQueue), sx(kPattern), sx(kStatus)));
        EXPECT_EQ(result.v0, 0u);
        return rdram.u8(kPattern);
    }

    uint32_t status(int port) const { return kStatus + static_cast<uint32_t>(port) * kestrel::kControllerStatusSize; }
    // Type, status and error of every record set to values no port is given.
    void fill_status_records() {
        // The fill makes a skipped write visible: a field still holding its marker afterwards was
        // not touched.
        for (int port = 0; port < 4; port++) {
            rdram.set_u16(status(port) + kestrel::kControllerStatusType, 0xAAAA);
            rdram.set_u8(status(port) + kestrel::kControllerStatusStatus, 0xBB);
            rdram.set_u8(status(port) + kestrel::kControllerStatusError, 0xCC);
        }
        rdram.set_u8(kPattern, 0xEE);
    }

    xlate::test::Rdram rdram;
};

// The length is the queued bytes, at four per frame, less three sixtieths of a second, and stops
// at zero. At 22050 Hz one sixtieth is 367 frames, so 367 * 3 * 4 = 4404 bytes are held back, and
// 2000 queued frames give 8000 - 4404 = 3596. Without a frames callback the queue counts as 100
// bytes.
TEST_F(Glue, AudioLengthLeavesOutThreeFramesAtTheCurrentRate) {
    struct Case {
        uint32_t frequency;
        std::optional<std::size_t> frames; // nullopt: no frames callback
        uint32_t expected;
    };
    // At 48000 Hz 9600 bytes are held back, exactly 2400 frames, so 2401 is the first count that
    // leaves anything. At 59 Hz the integer division by 60 gives 0. The last row needs the byte
    // count kept in more than 32 bits, or 2^32 would become 0.
    const Case cases[] = {
        {22050, std::nullopt, 0},         // 100 - 367 * 12
        {22050, 2000, 8000 - 367 * 12},   // q - r
        {48000, 2400, 0},                 // q == r
        {48000, 2401, 4},
        {48000, std::nullopt, 0},
        {59, 0, 0},                       // below 60 Hz nothing is held back
        {59, std::nullopt, 100},
        {44100, 0x40000000, 0xFFFFDD8C},  // 2^32 bytes less 8820 does not wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz");
        auto audio = kAudio;
        if (!c.frames) {
            // Only this one callback is removed; set_frequency stays, so the rates are still
            // recorded for the check after the loop.
            audio.get_frames_remaining = nullptr;
        }
        kestrel::set_audio_callbacks(audio);
        g.frames = c.frames.value_or(0);
        EXPECT_EQ(xlate::test::call(os::osAiSetFrequency, rdram, regs(c.frequency)).v0, c.frequency);
        EXPECT_EQ(kestrel::current_audio_frequency(), c.frequency);
        // Zero-extended, like the count it is.
        EXPECT_EQ(get_length(), uint64_t{c.expected});
    }
    // Every call reaches the callback, including those that repeat the rate already set.
    EXPECT_EQ(g.frequencies, (std::vector<uint32_t>{22050, 22050, 48000, 48000, 48000, 59, 59, 44100}));
}

// The 32000 is stored while no callback is installed, so it does not show up in the recorded list.
// init_audio then both resets the stored rate and passes 48000 on.
TEST_F(Glue, RateIsKeptWithoutACallbackAndPreparationRestores48000) {
    kestrel::set_audio_callbacks({});
    xlate::test::call(os::osAiSetFrequency, rdram, regs(32000));
    EXPECT_EQ(kestrel::current_audio_frequency(), 32000u);
    kestrel::set_audio_callbacks(kAudio);
    kestrel::init_audio();
    EXPECT_EQ(kestrel::current_audio_frequency(), 48000u);
    EXPECT_EQ(g.frequencies, std::vector<uint32_t>{48000});
}

TEST_F(Glue, NextBufferHandsOverTheRdramSamplesBySixteenBitCount) {
    // The expected pointer is the host address of the buffer in RDRAM: the samples are handed over
    // in place.
    int16_t* const native = reinterpret_cast<int16_t*>(xlate::host_ptr(rdram.base(), kBuffer));
    const struct {
        uint32_t size;
        std::size_t count; // 0: nothing queued
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {0x201, 0x100}, {0x80000000, 0x40000000}};
    // The byte size is halved and rounded down, so 0x201 bytes give 0x100 samples and a single
    // byte queues nothing. 0x80000000 has to be treated as unsigned to give 0x40000000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        g.queued.clear();
        const auto result = xlate::test::call(os::osAiSetNextBuffer, rdram, regs(sx(kBuffer), c.size));
        EXPECT_EQ(result.v0, 0u);
        if (c.count == 0) {
            EXPECT_TRUE(g.queued.empty());
        } else {
            // This has to be an ASSERT, because the next lines read element 0.
            ASSERT_EQ(g.queued.size(), 1u);
            EXPECT_EQ(g.queued[0].first, native);
            EXPECT_EQ(g.queued[0].second, c.count);
        }
    }
    // Without the callback nothing is queued and the call still succeeds.
    kestrel::set_audio_callbacks({});
    EXPECT_EQ(xlate::test::call(os::osAiSetNextBuffer, rdram, regs(sx(kBuffer), 0x100)).v0, 0u);
}

TEST_F(Glue, ContInitFillsTheStatusRecordsOfConnectedPorts) {
    using kestrel::device_word;
    constexpr uint32_t kStandard = kestrel::kDeviceStandardController;
    struct Expect {
        uint16_t type;
        uint8_t status;
        uint8_t error;
    };
    // The record of an absent port keeps its type and status; only the error byte is written, as
    // 8.
    constexpr Expect kUntouched{0xAAAA, 0xBB, 8};
    // Bit n of the pattern stands for port n, so a missing port 1 gives 0x0D. The unknown device 7
    // still counts as present but gets type 0 and status 0. An accessory flag on an empty port
    // changes nothing.
    const struct Case {
        const char* name;
        std::array<uint64_t, 4> devices;
        uint8_t pattern;
        std::array<Expect, 4> records;
    } cases[] = {
        {"four controllers, a pak on port 0",
         {device_word(kStandard, true), device_word(kStandard, false), device_word(kStandard, false),
          device_word(kStandard, false)},
         0x0F,
         {{{5, 1, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}}}},
        {"port 1 empty, an unknown device on port 3",
         {device_word(kStandard, false), device_word(kestrel::kDeviceNone, true), device_word(kStandard, true),
          device_word(7, false)},
         0x0D,
         {{{5, 0, 0}, kUntouched, {5, 1, 0}, {0, 0, 0}}}},
        // Any bit of the upper word means an accessory.
        {"accessory flag in the top bit", {0x8000000000000001ull, 0, 0, 0}, 0x01,
         {{{5, 1, 0}, kUntouched, kUntouched, kUntouched}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records are filled again for each case, or values from the case before could pass
        // for fresh ones.
        fill_status_records();
        g.devices = c.devices;
        EXPECT_EQ(cont_init(), c.pattern);
        for (int port = 0; port < 4; port++) {
            SCOPED_TRACE(port);
            const Expect& e = c.records[static_cast<std::size_t>(port)];
            EXPECT_EQ(rdram.u16(status(port) + kestrel::kControllerStatusType), e.type);
            EXPECT_EQ(rdram.u8(status(port) + kestrel::kControllerStatusStatus), e.status);
            EXPECT_EQ(rdram.u8(status(port) + kestrel::kControllerStatusError), e.error);
        }
    }
    // The count is 4 even though the last case connected only one port.
    EXPECT_EQ(kestrel::controller_ports_in_use(), 4);
}

TEST_F(Glue, ContInitWithoutDeviceInfoReportsNoResponseEverywhere) {
    kestrel::set_input_callbacks({});
    fill_status_records();
    // With nobody to ask, no port counts as present, so the pattern is 0 and each record gets only
    // its error byte.
    EXPECT_EQ(cont_init(), 0);
    for (int port = 0; port < 4; port++) {
        SCOPED_TRACE(port);
        EXPECT_EQ(rdram.u16(status(port) + kestrel::kControllerStatusType), 0xAAAA);
        EXPECT_EQ(rdram.u8(status(port) + kestrel::kControllerStatusStatus), 0xBB);
        EXPECT_EQ(rdram.u8(status(port) + kestrel::kControllerStatusError), kestrel::kControllerNoResponse);
    }
    EXPECT_EQ(kestrel::controller_ports_in_use(), 4);
}

TEST_F(Glue, StickPositionsMapIntoTheOctagonalGate) {
    // Pads are left alone until osContInit has run once in the process, so this test cannot depend
    // on another having called it.
    cont_init();
    // 81 along an axis, 69 on a diagonal: the N64 stick's octagon.
    const struct {
        float x, y;
        int8_t stick_x, stick_y;
    } cases[] = {
        {0.5f, 0.0f, 40, 0},    {1.0f, 0.0f, 81, 0},     {1.0f, 1.0f, 69, 69},   {-1.0f, 0.0f, -81, 0},
        {0.0f, -1.0f, 0, -81},  {0.0f, 1.0f, 0, 81},     {-1.0f, -1.0f, -69, -69}, {-0.5f, 0.5f, -49, 49},
        {0.0f, 0.0f, 0, 0},     {2.0f, 0.0f, 81, 0},     {0.3f, -0.7f, 24, -58},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // Port 1 is used, so an answer stored in the wrong slot would show up as zeros here.
        g.inputs[1] = {true, 0x8001, c.x, c.y};
        std::array<kestrel::PadState, 4> pads{};
        kestrel::get_controller_inputs(pads);
        EXPECT_EQ(pads[1].stick_x, c.stick_x);
        EXPECT_EQ(pads[1].stick_y, c.stick_y);
        EXPECT_EQ(pads[1].buttons, 0x8001);
        EXPECT_EQ(pads[1].error, kestrel::kControllerAnswered);
    }
}

TEST_F(Glue, PortsThatCannotBeReadReportNoResponseAndKeepTheirState) {
    cont_init();
    // No field matches what the refusing port writes, so any overwritten value shows.
    const kestrel::PadState stale{0x1234, 5, -6, 0};
    std::array<kestrel::PadState, 4> pads{stale, stale, stale, stale};
    g.inputs[0] = {true, 0x0200, 1.0f, 0.0f};
    // Only this port refuses, which shows that its failure does not disturb the answer of port 0.
    g.inputs[2].answers = false;
    kestrel::get_controller_inputs(pads);
    EXPECT_EQ(pads[0].buttons, 0x0200);
    EXPECT_EQ(pads[0].stick_x, 81);
    EXPECT_EQ(pads[2].error, kestrel::kControllerNoResponse);
    EXPECT_EQ(pads[2].buttons, stale.buttons);
    EXPECT_EQ(pads[2].stick_x, stale.stick_x);
    EXPECT_EQ(pads[2].stick_y, stale.stick_y);

    kestrel::set_input_callbacks({});
    // The pads are reset because the first read left new values in them.
    pads = {stale, stale, stale, stale};
    kestrel::get_controller_inputs(pads);
    for (const kestrel::PadState& pad : pads) {
        EXPECT_EQ(pad.error, kestrel::kControllerNoResponse);
        EXPECT_EQ(pad.buttons, stale.buttons);
        EXPECT_EQ(pad.stick_y, stale.stick_y);
    }
}

TEST_F(Glue, PollAndRumbleReachTheInputLayerOnlyWhenItHasThem) {
    kestrel::poll_input();
    kestrel::set_rumble(0, true);
    kestrel::set_rumble(3, false);
    EXPECT_EQ(g.polls, 1);
    EXPECT_EQ(g.rumble, (std::vector<std::pair<int, bool>>{{0, true}, {3, false}}));
    kestrel::set_input_callbacks({});
    kestrel::poll_input();
    kestrel::set_rumble(0, true);
    // The poll count stays at 1: without callbacks both calls return without doing anything.
    EXPECT_EQ(g.polls, 1);
}

// Exits with 0 when no pad is read or written before any port is in use.
void read_pads_before_cont_init() {
    // This runs in a child process outside the Glue fixture, so it installs the callbacks itself.
    kestrel::set_input_callbacks(kGlueInput);
    const kestrel::PadState stale{0x1234, 5, -6, 0};
    std::array<kestrel::PadState, 4> pads{stale, stale, stale, stale};
    kestrel::get_controller_inputs(pads);
    // No reads may have happened either: unchanged pads alone would not show that the input layer
    // was left in peace.
    bool untouched = kestrel::controller_ports_in_use() == 0 && g.input_reads == 0;
    for (const kestrel::PadState& pad : pads) {
        untouched = untouched && pad.buttons == stale.buttons && pad.stick_x == stale.stick_x &&
                    pad.stick_y == stale.stick_y && pad.error == stale.error;
    }
    // The exit code is the only result the parent process sees.
    std::exit(untouched ? 0 : 1);
}

TEST(ControllerPorts, PadsAreLeftAloneUntilContInit) {
    // The port count lives for the whole process: look at a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(read_pads_before_cont_init(), testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace kestrel::test
