// The controller reading through the real controller port: initialisation,
// the PadRecords with their pressed and released edges, the forced ports
// mask, the rumble state of each port driving the port's motor, the probe
// cycle, suspension around Controller Pak work, and a pending reset. Every
// read shows what the previous call's read sampled, as on the console.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/addresses.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "serial_fixture.h"

namespace brx::test {

namespace {

namespace engine = brx::engine;
namespace syslib = brx::syslib;
using xlate::test::sx;
using Motor = std::vector<std::pair<int, bool>>;

constexpr uint16_t kButtonA = 0x8000;
constexpr uint16_t kButtonB = 0x4000;
constexpr uint16_t kButtonStart = 0x1000;
// The two modes a read can be given. In match mode the rumble counters advance and the probe cycle
// runs; in front-end mode neither moves unless a reset is pending.
constexpr int16_t kMatch = 0;
constexpr int16_t kFrontEnd = 1;
constexpr uint32_t kPakData = kTestRecords + 0x100;

// One port's record as the game sees it. The expected values below are written in this field
// order, so reordering the fields silently changes their meaning.
struct Pad {
    uint16_t held = 0;
    uint16_t pressed = 0;
    uint16_t released = 0;
    int8_t x = 0;
    int8_t y = 0;
    bool operator==(const Pad&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Pad& p) {
    // The int casts print the stick as numbers, since a stream would write an int8_t as a
    // character. std::dec undoes the hex for the rest of the stream.
    return os << "held " << std::hex << p.held << " pressed " << p.pressed << " released " << p.released
              << std::dec << " stick (" << int{p.x} << ", " << int{p.y} << ")";
}

// Request, re-initialise flag and counter of a port.
struct Rumble {
    // A positive counter counts reads while the motor runs, a negative one counts the stops sent
    // after a cancel, and 0 is idle. So {1, 0, 2} is the second read of a standing request and {0,
    // 0, -1} is a cancel whose first stop has yet to count.
    int8_t request = 0;
    int8_t reinit = 0;
    int8_t counter = 0;
    bool operator==(const Rumble&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rumble& r) {
    return os << "R " << int{r.request} << " I " << int{r.reinit} << " K " << int{r.counter};
}

class PadReading : public SerialTest {
protected:
    // A read leaves the next one in flight, so its completion has to be taken off the queue before
    // the base class tears down.
    void TearDown() override {
        drain_game_si_queue(rdram);
        SerialTest::TearDown();
    }

    uint32_t init() { return call(func_800052B0).v0_u32(); }
    // Initialisation as the game leaves it for its loops: every port forced.
    void init_for_play() {
        // Initialisation leaves the forced mask at zero, and reads would then clear every record.
        // Clearing the motor log drops the stop that initialisation sends to port 0, so a test
        // sees just its own motor events.
        ASSERT_EQ(init(), 0u);
        call(func_80005874, {0x0F});
        scripted_input().rumble.clear();
    }
    void read(int16_t mode) { call(func_8000544C, {static_cast<uint32_t>(mode)}); }
    void reads(int16_t mode, int count) {
        for (int i = 0; i < count; i++) {
            read(mode);
        }
    }

    // Reads the fields back through the record layout, so a check covers the bytes the game itself
    // would use.
    Pad record(int port) const {
        const uint32_t r = engine::kPadRecords + static_cast<uint32_t>(port) * engine::PadRecord::size;
        return {xlate::read(rdram, r, engine::PadRecord::held), xlate::read(rdram, r, engine::PadRecord::pressed),
                xlate::read(rdram, r, engine::PadRecord::released), xlate::read(rdram, r, engine::PadRecord::stick_x),
                xlate::read(rdram, r, engine::PadRecord::stick_y)};
    }
    // Request, re-initialise flag and counter live in three separate byte arrays indexed by port,
    // not in one structure.
    Rumble rumble(int port) const {
        const auto p = static_cast<uint32_t>(port);
        return {rdram.s8(engine::kRumbleRequests + p), rdram.s8(engine::kRumbleReinit + p),
                rdram.s8(engine::kRumbleCounters + p)};
    }
    // Plants a state directly, without the request and cancel routines, to reach combinations a
    // test could not set up quickly otherwise.
    void set_rumble(int port, Rumble r) {
        const auto p = static_cast<uint32_t>(port);
        rdram.set_u8(engine::kRumbleRequests + p, static_cast<uint8_t>(r.request));
        rdram.set_u8(engine::kRumbleReinit + p, static_cast<uint8_t>(r.reinit));
        rdram.set_u8(engine::kRumbleCounters + p, static_cast<uint8_t>(r.counter));
    }
    uint8_t present() const { return xlate::read(rdram, engine::kRumblePakPresent); }

    // The completions waiting for the game on its SI queue.
    int completions_waiting() {
        // SI completions come in as external messages and show up in the queue's count only after
        // delivery, so this has to run before the count is read.
        kestrel::deliver_external_messages(rdram);
        EXPECT_EQ(kestrel::pending_external_messages(), 0u) << "an SI event found the game's queue full";
        return rdram.s32(engine::kSiQueue + kestrel::kOSMesgQueueValidCount);
    }

    // Takes effect at the next sample, not in the record at once. Leaving out x centres the stick
    // again; y is not touched.
    static void hold(int port, uint16_t buttons, float x = 0.0f) {
        scripted_input().ports[static_cast<std::size_t>(port)].buttons = buttons;
        scripted_input().ports[static_cast<std::size_t>(port)].x = x;
    }
    static const Motor& motor() { return scripted_input().rumble; }
    // Hands over the log and empties it in one step, so the next check sees just the events since
    // this one.
    static Motor take_motor() { return std::exchange(scripted_input().rumble, {}); }
};

// ---- Initialisation -----------------------------------------------------------------

TEST_F(PadReading, InitialisationFillsTheStatusStopsTheRumblePakAndStartsTheFirstRead) {
    // A silent port must show error 8 in its status and a clear bit in the connected mask: ports
    // 0, 1 and 3 give 0b1011.
    scripted_input().ports[2].answers = false;
    // Initialisation has to overwrite this garbage, the suspended flag and the slot value below.
    // Starting from zeros, the checks would pass even if it wrote nothing.
    rdram.fill(engine::kRumbleRequests, 12, 0x55);
    xlate::write(rdram, engine::kPollingSuspended, 1);
    rdram.set_u32(engine::kSiQueueSlot, 0xEEEEEEEE);

    EXPECT_EQ(init(), 0u);

    for (int port = 0; port < engine::kPadPorts; port++) {
        SCOPED_TRACE(port);
        const uint32_t record = engine::kPadRecords + static_cast<uint32_t>(port) * engine::PadRecord::size;
        const uint32_t status = engine::kControllerStatuses + static_cast<uint32_t>(port) * 4;
        EXPECT_EQ(xlate::read(rdram, record, engine::PadRecord::status), status);
        EXPECT_EQ(xlate::read(rdram, status, syslib::ControllerStatus::error), port == 2 ? 8 : 0);
        EXPECT_EQ(rumble(port), Rumble{});
    }
    EXPECT_EQ(xlate::read(rdram, engine::kControllerStatuses, syslib::ControllerStatus::type), 0x0005);
    EXPECT_EQ(xlate::read(rdram, engine::kConnectedPorts), 0b1011);
    EXPECT_EQ(xlate::read(rdram, syslib::kPolledChannelCount), 4);
    EXPECT_EQ(present(), 0b0001) << "the port's accessory answers on channel 0 only";
    EXPECT_EQ(motor(), (Motor{{0, false}}));
    EXPECT_EQ(xlate::read(rdram, engine::kPollingSuspended), 0);
    EXPECT_EQ(completions_waiting(), 1) << "the first read in flight";
    EXPECT_EQ(rdram.u32(engine::kSiQueueSlot), 0u) << "the SI event's message on the game's queue";
}

// ---- Pad records ----------------------------------------------------------------------

TEST_F(PadReading, EachReadShowsThePreviousSampleWithItsPressedAndReleasedEdges) {
    init_for_play();
    struct Step {
        uint16_t buttons; // held when this read's successor samples
        float x;
        Pad seen;         // what this read shows: the previous step's sample
    };
    // The row's buttons are sampled by the read that the row makes, and the next row shows them.
    // Row 1 holds A and B but sees A alone; row 2 sees both with just B as pressed, since A was
    // already down; row 3 sees B held and A released. A stick of 1.0 reads as 81 and 0.5 as 40.
    const Step steps[] = {
        {kButtonA, 0.0f, {}},
        {kButtonA | kButtonB, 1.0f, {kButtonA, kButtonA, 0, 0, 0}},
        {kButtonB, 0.5f, {kButtonA | kButtonB, kButtonB, 0, 81, 0}},
        {0, 0.0f, {kButtonB, 0, kButtonA, 40, 0}},
        {0, 0.0f, {0, 0, kButtonB, 0, 0}},
        {0, 0.0f, {}},
    };
    // A second port with a steady button shows that ports keep separate edges: Start counts as
    // pressed in the read at index 1 and is merely held afterwards.
    hold(3, kButtonStart);
    for (std::size_t i = 0; i < std::size(steps); i++) {
        SCOPED_TRACE(i);
        hold(1, steps[i].buttons, steps[i].x);
        read(kFrontEnd);
        EXPECT_EQ(record(1), steps[i].seen);
        EXPECT_EQ(record(3).held, i == 0 ? 0 : kButtonStart);
        EXPECT_EQ(record(3).pressed, i == 1 ? kButtonStart : 0);
        // Exactly one completion means that the read collected the previous sample and started one
        // new one.
        EXPECT_EQ(completions_waiting(), 1);
    }
}

TEST_F(PadReading, StickYComesFromItsOwnByte) {
    init_for_play();
    // x stays at zero, so a record that took y from the wrong byte would not match the sample.
    scripted_input().ports[0].y = 0.5f;
    // The first read starts a sample with the new stick position and the second one shows it.
    reads(kFrontEnd, 2);
    const int8_t sampled = xlate::read(rdram, engine::kCurrentPads, syslib::ControllerPad::stick_y);
    // A lower bound well above zero, so the comparison below cannot pass on two zeros.
    EXPECT_GT(sampled, 30);
    EXPECT_EQ(record(0).y, sampled);
    EXPECT_EQ(record(0).x, xlate::read(rdram, engine::kCurrentPads, syslib::ControllerPad::stick_x));
}

TEST_F(PadReading, ForcedMaskZeroClearsEveryRecordUntilTheGameSetsIt) {
    // Plain initialisation on purpose: the forced mask has to stay zero for the first half of this
    // test.
    ASSERT_EQ(init(), 0u);
    EXPECT_EQ(xlate::read(rdram, engine::kConnectedPorts), 0x0F);
    for (int port = 0; port < engine::kPadPorts; port++) {
        hold(port, kButtonA, 1.0f);
    }
    // A read replaces the connected mask from initialisation, 0x0F, with one limited to the forced
    // ports, so it drops to 0 although all four ports answer.
    reads(kFrontEnd, 2);
    EXPECT_EQ(xlate::read(rdram, engine::kConnectedPorts), 0);
    for (int port = 0; port < engine::kPadPorts; port++) {
        EXPECT_EQ(record(port), Pad{}) << port;
        EXPECT_EQ(rdram.u32(engine::kPadRecords + static_cast<uint32_t>(port) * engine::PadRecord::size),
                  engine::kControllerStatuses + static_cast<uint32_t>(port) * 4)
            << "the status pointer stays";
    }

    // 0x05 forces ports 0 and 2, so port 1 stays zero although it holds A as well.
    call(func_80005874, {0x05});
    read(kFrontEnd);
    EXPECT_EQ(xlate::read(rdram, engine::kConnectedPorts), 0x05);
    // The edge compares with the raw pads, which held A all along.
    EXPECT_EQ(record(0), (Pad{kButtonA, 0, 0, 81, 0}));
    EXPECT_EQ(record(1), Pad{});
    EXPECT_EQ(record(2), (Pad{kButtonA, 0, 0, 81, 0}));
}

TEST_F(PadReading, PortThatStopsAnsweringReadsZeroAndComesBackWithoutAnEdge) {
    init_for_play();
    hold(2, kButtonA);
    read(kFrontEnd);
    read(kFrontEnd);
    EXPECT_EQ(record(2), (Pad{kButtonA, kButtonA, 0, 0, 0}));

    scripted_input().ports[2].answers = false;
    read(kFrontEnd);
    read(kFrontEnd);
    // The record is cleared without a released edge, although A was down in the last good sample.
    EXPECT_EQ(record(2), Pad{});
    EXPECT_EQ(xlate::read(rdram, engine::kCurrentPadBlock.at(2), syslib::ControllerPad::error), 8);

    scripted_input().ports[2].answers = true;
    read(kFrontEnd);
    read(kFrontEnd);
    // A would count as newly pressed if the edge were taken from the zeroed record; it is taken
    // from the raw pads.
    EXPECT_EQ(record(2), (Pad{kButtonA, 0, 0, 0, 0})) << "compared with the buttons the failed reads kept";
}

// ---- Suspension around Controller Pak work ---------------------------------------------

TEST_F(PadReading, SuspendedPollingLeavesRecordsAndBusAloneAndResumeSamplesAnew) {
    init_for_play();
    hold(0, kButtonA);
    reads(kFrontEnd, 2);
    ASSERT_EQ(record(0), (Pad{kButtonA, kButtonA, 0, 0, 0}));

    // Suspending waits for the read in flight and returns the SI queue, which is then empty and
    // free for Controller Pak calls.
    EXPECT_EQ(call(func_80005884).v0, sx(engine::kSiQueue));
    EXPECT_EQ(xlate::read(rdram, engine::kPollingSuspended), 1);
    EXPECT_EQ(completions_waiting(), 0) << "the read in flight collected";

    // A new button during the suspension must stay unseen. The old record stays as it was,
    // including its pressed edge for A.
    hold(0, kButtonB);
    const int before = polls();
    const std::vector<uint8_t> previous = rdram.bytes(engine::kPreviousPads, 24);
    reads(kFrontEnd, 3);
    EXPECT_EQ(record(0), (Pad{kButtonA, kButtonA, 0, 0, 0}));
    EXPECT_EQ(rdram.bytes(engine::kPreviousPads, 24), previous);
    EXPECT_EQ(polls(), before);

    // The Controller Pak routines use the bus on the queue they were given.
    EXPECT_EQ(call(func_80023FE0, {engine::kSiQueue, 0, 0x40, kPakData}).v0_u32(), syslib::kAccessoryDone);

    // Resuming starts a sample at once, while B is still held. Letting go of B afterwards
    // therefore does not show in the next read, which reports B pressed and A released against the
    // samples from before the suspension.
    call(func_800058C0);
    EXPECT_EQ(xlate::read(rdram, engine::kPollingSuspended), 0);
    EXPECT_EQ(completions_waiting(), 1);
    hold(0, 0);
    read(kFrontEnd);
    EXPECT_EQ(record(0), (Pad{kButtonB, kButtonB, kButtonA, 0, 0})) << "sampled when polling resumed";
}

// ---- Rumble ------------------------------------------------------------------------------

TEST_F(PadReading, RequestStartsTheMotorOnceAndCancelStopsItAtThreeReads) {
    init_for_play();
    struct Step {
        const char* action; // before the read: "request", "cancel" or ""
        Rumble after;
        Motor motor;
    };
    // The first read after a request starts the motor and moves the counter from 0 to 1; a second
    // request does not restart it. A cancel sets the counter to -1, and the next three reads each
    // send a stop while it goes to -2, -3 and then 0. At 0 nothing more is sent.
    const Step steps[] = {
        {"request", {1, 0, 1}, {{0, true}}},
        {"", {1, 0, 2}, {}},
        {"request", {1, 0, 3}, {}}, // a standing request stays as it is
        {"cancel", {0, 0, -2}, {{0, false}}},
        {"", {0, 0, -3}, {{0, false}}},
        {"", {0, 0, 0}, {{0, false}}},
        {"", {0, 0, 0}, {}},
        {"cancel", {0, 0, 0}, {}}, // nothing to cancel
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "read after " << s.action << " " << s.after);
        // The action comes before the read, so the row shows its effect together with one step of
        // the counter.
        if (std::string(s.action) == "request") {
            call(func_800059E4, {0});
        } else if (std::string(s.action) == "cancel") {
            call(func_80005A18, {0});
        }
        read(kMatch);
        EXPECT_EQ(rumble(0), s.after);
        EXPECT_EQ(take_motor(), s.motor);
        EXPECT_EQ(completions_waiting(), 1);
    }
}

TEST_F(PadReading, RequestStandingPast127ReadsWrapsIntoStoppingWithoutRestarting) {
    init_for_play();
    call(func_800059E4, {0});
    // The counter goes up by one per read and reaches 127, the largest value an int8_t holds, with
    // a single motor start.
    reads(kMatch, 127);
    EXPECT_EQ(rumble(0), (Rumble{1, 0, 127}));
    EXPECT_EQ(take_motor(), (Motor{{0, true}}));

    // 127 + 1 wraps to -128, and a negative counter means stopping. The next read therefore sends
    // a stop and counts down, which wraps back to 127. The two values then alternate, with a stop
    // at every second read, although the request still stands.
    const struct {
        int8_t counter;
        Motor motor;
    } wrap[] = {{-128, {}}, {127, {{0, false}}}, {-128, {}}, {127, {{0, false}}}};
    for (const auto& w : wrap) {
        read(kMatch);
        EXPECT_EQ(rumble(0), (Rumble{1, 0, w.counter}));
        EXPECT_EQ(take_motor(), w.motor);
    }

    // A cancel sets -1 whatever the counter was, so the usual three stops follow; the fourth read
    // finds the port idle.
    call(func_80005A18, {0});
    EXPECT_EQ(rumble(0), (Rumble{0, 0, -1}));
    reads(kMatch, 4);
    EXPECT_EQ(rumble(0), Rumble{});
    EXPECT_EQ(take_motor(), (Motor{{0, false}, {0, false}, {0, false}}));
    call(func_800059E4, {0});
    read(kMatch);
    EXPECT_EQ(take_motor(), (Motor{{0, true}})) << "a new request starts the motor again";
}

TEST_F(PadReading, StopTheAccessoryFailsIsSentAgainAtTheNextRead) {
    init_for_play();
    // Starts just after a cancel, with the first of the three stops still to come.
    set_rumble(0, {0, 0, -1});
    // A stop block whose data the pak does not confirm as zeros.
    xlate::write(rdram, syslib::kMotorStopBlocks, syslib::AccessoryFrame::data, 5, 0x01);
    xlate::write(rdram, engine::kRumbleProbeCycle, 1); // the cycle probes port 0 last
    // A stop that fails is sent but not counted: four reads log four stops while the counter stays
    // at -1.
    for (int i = 0; i < 4; i++) { // ports 1, 2, 3, then the status
        read(kMatch);
        EXPECT_EQ(rumble(0), (Rumble{0, 0, -1})) << i;
    }
    EXPECT_EQ(take_motor().size(), 4u);
    read(kMatch); // still failing; then the cycle's probe rebuilds the block
    EXPECT_EQ(rumble(0), (Rumble{0, 0, -1}));
    // The rebuilt block lets this stop succeed, so the counter moves at last.
    read(kMatch);
    EXPECT_EQ(rumble(0), (Rumble{0, 0, -2}));
}

TEST_F(PadReading, CancelledPortWithoutRumblePakIsStoppedOnlyWhileItReinitialises) {
    init_for_play();
    // Three ports without a Rumble Pak: port 1 is cancelled, port 2 is cancelled with the
    // re-initialise flag set, and port 3 has a running request.
    set_rumble(1, {0, 0, -1});
    set_rumble(2, {0, 1, -1});
    set_rumble(3, {1, 1, 5});
    // Position 4 is the cycle's status query, not a probe, so the one probe in the poll count
    // below belongs to port 2's stop.
    xlate::write(rdram, engine::kRumbleProbeCycle, 4);
    const int before = polls();
    read(kMatch);
    EXPECT_EQ(rumble(1), (Rumble{0, 0, -1})) << "no re-initialise flag: left alone";
    EXPECT_EQ(rumble(2), (Rumble{0, 1, -2})) << "the stop counts whatever it answered";
    EXPECT_EQ(rumble(3), (Rumble{1, 1, 5}));
    const uint32_t handle2 = engine::kRumblePakHandles + 2 * syslib::PakHandle::size;
    // The handle's queue and channel show that port 2 was probed, since the probe fills them in.
    EXPECT_EQ(xlate::read(rdram, handle2, syslib::PakHandle::queue), engine::kSiQueue) << "probed first";
    EXPECT_EQ(xlate::read(rdram, handle2, syslib::PakHandle::channel), 2);
    // Probe write, stop, status query, the next read.
    EXPECT_EQ(polls() - before, 4);
    EXPECT_TRUE(motor().empty()) << "only port 0 has the motor";
}

TEST_F(PadReading, PendingResetStopsEveryPortAtEveryReadEvenInFrontEndMode) {
    init_for_play();
    call(func_800059E4, {0});
    read(kMatch);
    ASSERT_EQ(take_motor(), (Motor{{0, true}}));

    // The pending reset makes a front-end read do the rumble work that otherwise belongs to match
    // mode.
    rdram.set_u32(engine::kPreResetSeen, 1);
    const int8_t cycle = xlate::read(rdram, engine::kRumbleProbeCycle);
    // As a Controller Pak access would leave it; a probe sets it back.
    const uint32_t bank0 = xlate::address_of(engine::kRumblePakHandles, syslib::PakHandle::active_bank);
    for (int i = 0; i < 3; i++) { // the cycle probes ports 1, 2 and 3 meanwhile
        SCOPED_TRACE(i);
        rdram.set_u8(bank0, 0);
        read(kFrontEnd);
        EXPECT_EQ(rdram.u8(bank0), 0x80) << "port 0 probed again before its stop";
        for (int port = 0; port < engine::kPadPorts; port++) {
            // The counter is set back to -1 at each of these reads and the stop takes it to -2. It
            // never gets further, so stops continue as long as the reset is pending.
            EXPECT_EQ(rumble(port), (Rumble{0, 1, -2})) << port;
        }
        EXPECT_EQ(take_motor(), (Motor{{0, false}}));
    }
    EXPECT_EQ(xlate::read(rdram, engine::kRumbleProbeCycle), (cycle + 3) % 5) << "the probe cycle ran as in a match";

    rdram.set_u32(engine::kPreResetSeen, 0);
    // With the reset gone, the counter goes from -2 to -3 and then to 0, and the re-initialise
    // flag clears as well. Port 3 finishes too, although it has no pak.
    reads(kMatch, 2);
    EXPECT_EQ(rumble(0), Rumble{});
    EXPECT_EQ(rumble(3), Rumble{});
}

TEST_F(PadReading, MatchStartAndEndResetTheRumbleOfEveryPort) {
    for (int8_t value : {int8_t{0}, int8_t{1}}) {
        for (int port = 0; port < engine::kPadPorts; port++) {
            // The flag is planted as the opposite of the value passed in, so a call that left it
            // alone would fail. The running request and the counter of 9 must go as well.
            set_rumble(port, {1, static_cast<int8_t>(1 - value), 9});
        }
        // The argument becomes every port's re-initialise flag. The counter of -1 makes the
        // following reads send stops.
        call(func_80005A58, {static_cast<uint32_t>(value)});
        for (int port = 0; port < engine::kPadPorts; port++) {
            EXPECT_EQ(rumble(port), (Rumble{0, value, -1})) << port;
        }
    }
}

// ---- The Rumble Pak probe and its cycle -------------------------------------------------

TEST_F(PadReading, ProbeCycleTakesOnePortPerReadAndTheStatusAtTheFifth) {
    init_for_play();
    // Port 0's pak is found again while a request stands: the request goes.
    xlate::write(rdram, engine::kRumblePakPresent, 0);
    // The probe comes after the rumble step of the same read, so the counter is left at exactly
    // -1, with no stop counted yet.
    set_rumble(0, {1, 0, 5});
    xlate::write(rdram, engine::kRumbleProbeCycle, 0);
    const uint32_t status1 = xlate::address_of(engine::kControllerStatusBlock.at(1), syslib::ControllerStatus::status);
    // A marker byte: it survives the reads that probe a port and is overwritten when the status is
    // queried.
    rdram.set_u8(status1, 0x77);

    read(kMatch);
    EXPECT_EQ(present(), 0b0001);
    EXPECT_EQ(rumble(0), (Rumble{0, 0, -1}));
    // The first read moved the cycle from 0 to 1; these probe ports 1, 2 and 3. The fifth read
    // queries the status and wraps the cycle to 0.
    for (int8_t next : {2, 3, 4}) {
        read(kMatch);
        EXPECT_EQ(xlate::read(rdram, engine::kRumbleProbeCycle), next);
        EXPECT_EQ(rdram.u8(status1), 0x77);
    }
    read(kMatch);
    EXPECT_EQ(xlate::read(rdram, engine::kRumbleProbeCycle), 0);
    EXPECT_EQ(rdram.u8(status1), 0) << "refreshed";
    EXPECT_EQ(present(), 0b0001) << "ports 1 to 3 have no Rumble Pak";

    // The front end refreshes the status at every read and leaves the cycle.
    rdram.set_u8(status1, 0x77);
    read(kFrontEnd);
    EXPECT_EQ(rdram.u8(status1), 0);
    EXPECT_EQ(xlate::read(rdram, engine::kRumbleProbeCycle), 0);
}

TEST_F(PadReading, ProbeNeedsAConnectedPortWithAnAccessoryConnector) {
    init_for_play();
    call(func_80005884); // the bus to ourselves
    const uint32_t type0 = xlate::address_of(engine::kControllerStatuses, syslib::ControllerStatus::type);
    struct Case {
        const char* name;
        uint8_t connected;
        uint16_t type;
        bool probed;
    };
    // The first row passes both conditions and the other two each break one: the connected bit of
    // port 0, or the type, where 0x0001 lacks the accessory bit that 0x0005 has.
    const Case cases[] = {
        {"connected controller", 0x0F, 0x0005, true},
        {"not connected", 0x0E, 0x0005, false},
        {"no accessory connector", 0x0F, 0x0001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All present bits start set, so a skipped probe shows as bit 0 being cleared, 0x0E, while
        // the other ports' bits stay.
        xlate::write(rdram, engine::kRumblePakPresent, 0x0F);
        xlate::write(rdram, engine::kConnectedPorts, c.connected);
        rdram.set_u16(type0, c.type);
        const int before = polls();
        call(func_800058E8, {0});
        EXPECT_EQ(present(), c.probed ? 0x0F : 0x0E);
        // A probe costs two bus transfers. A skipped port must not touch the bus at all.
        EXPECT_EQ(polls() - before, c.probed ? 2 : 0);
    }
    EXPECT_EQ(completions_waiting(), 0);
    // Polling resumes, so the test ends with a read in flight as the others do, for TearDown to
    // collect.
    call(func_800058C0);
}

// ---- A cancel while the motor start waits for the bus ------------------------------------

TEST_F(PadReading, CancelMadeWhileTheMotorStartWaitsForTheBusIsNotCountedOver) {
    xlate::test::ScriptedGame game(rdram);
    // The queue is the hand-over between the threads: the reader sleeps on it until the front end
    // holds the bus.
    const uint32_t go = game.queue(1);
    Rumble after;
    Motor motor_after;
    // The front end runs below the reader's priority, so it gets on only while the reader is
    // blocked, first on the queue and then on the bus. That fixes the order of events without any
    // timing.
    const xlate::test::ScriptedThread& front_end =
        game.thread("front end", 2, kCallerPriority - 5, [&](uint8_t* r, xlate_context* ctx) {
            game_call(r, ctx, func_80023A70, {});
            game.note("holds the bus");
            // The send wakes the reader, which runs at once, begins its read and blocks on the bus
            // with the motor start pending. Only then does this thread go on to the cancel.
            kestrel::osSendMesg(r, go, 0, kestrel::kMesgBlock);
            game.note("cancels");
            game_call(r, ctx, func_80005A18, {0});
            // Giving the bus back lets the reader, which outranks us, go on.
            game_call(r, ctx, func_80023AB4, {});
            game.note("never gets here before the read ends");
        });
    const xlate::test::ScriptedThread& reader =
        game.thread("reader", 1, kCallerPriority, [&](uint8_t* r, xlate_context* ctx) {
            game_call(r, ctx, func_800052B0, {});
            game_call(r, ctx, func_80005874, {0x0F});
            game_call(r, ctx, func_800059E4, {0});
            scripted_input().rumble.clear();
            // Starting the lower-priority thread does not switch to it; it first runs when the
            // reader waits on the queue below.
            game.start(front_end);
            kestrel::osRecvMesg(r, go, 0, kestrel::kMesgBlock);
            game.note("reads");
            game_call(r, ctx, func_8000544C, {static_cast<uint32_t>(kMatch)});
            game.note("read done");
            // Both values are captured before the game is finished, while the state is still as
            // the read left it.
            after = rumble(0);
            motor_after = scripted_input().rumble;
            game.finish();
        });
    game.run([&](uint8_t*, xlate_context*) { game.start(reader); });

    EXPECT_EQ(game.trace(), (std::vector<std::string>{"front end: holds the bus", "reader: reads", "front end: cancels",
                                                      "reader: read done"}));
    EXPECT_EQ(motor_after, (Motor{{0, true}})) << "the start went out once the bus was free";
    // The cancel's -1 has to survive the end of the read. If the read stored its count after
    // waiting for the bus, it would overwrite the -1 and the motor would never get its stops.
    EXPECT_EQ(after, (Rumble{0, 0, -1})) << "stopping, not running";
}

} // namespace

} // namespace brx::test
