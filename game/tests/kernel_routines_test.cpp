// The kernel routines of the main segment that nothing in the running game
// reaches: each is found in the function tables, and each translated one
// leaves its effect in RDRAM or on a recording device bus.
#include <cfenv>
#include <chrono>
#include <cstdlib>
#include <map>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "game/system_library/memory.h"
#include "game/system_library/pi_records.h"
#include "game/system_library/timer_records.h"
#include "game/system_library/vi_records.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "kestrel/vi_state.h"
#include "testsupport/call.h"
#include "testsupport/manual_clock.h"
#include "testsupport/rdram_fixture.h"
#include "unreached_routines.h"
#include "xlate/overlays.h"
#include "xlate/record.h"
#include "xlate/rom_image.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::Rdram;
using xlate::test::sx;

// Where the main segment lies in ROM and in memory.
constexpr uint32_t kMainSegmentRom = 0x1050;
// Agrees with the load made in check_entries_after_load: ROM 0x1000 goes to 0x80000400, so the
// section at ROM 0x1050 starts 0x50 bytes further on, at 0x80000450.
constexpr uint32_t kMainSegmentVram = 0x80000450;

// ---- Function tables ----------------------------------------------------------

struct Entry {
    // A memory address, not a ROM offset; the check subtracts kMainSegmentVram to get the offset
    // inside the section, so 0x80011BF0 becomes 0x117A0.
    uint32_t address;
    xlate_func_t* func;
    // Size in bytes of the routine in ROM. Neighbouring entries show it: 0x80013480 plus 0x2C is
    // 0x800134AC, where the next routine begins.
    uint32_t rom_size;
};

// The kernel routines are those of unreached_routines(); these are the
// memory, random and 64-bit routines, and the video and RSP ones beside them.
const Entry kLibraryEntries[] = {
    {0x80011BF0, func_80011BF0, 0x30},  {0x800120C0, func_800120C0, 0xA0}, {0x800128E0, func_800128E0, 0x11C},
    {0x80012CA0, func_80012CA0, 0x310}, {0x80013480, func_80013480, 0x2C}, {0x800134AC, func_800134AC, 0x3C},
    {0x800134E8, func_800134E8, 0x3C},  {0x80013524, func_80013524, 0x2C}, {0x80013550, func_80013550, 0x3C},
    {0x8001358C, func_8001358C, 0x5C},  {0x800135E8, func_800135E8, 0x30}, {0x80013618, func_80013618, 0x60},
    {0x80013678, func_80013678, 0x9C},  {0x80013714, func_80013714, 0x2C}, {0x80013D00, func_80013D00, 0x60},
};

// Exits 0 when every entry resolves to its function with its ROM size after
// the game start's load; otherwise the entry's position plus 10.
[[noreturn]] void check_entries_after_load(std::span<const Entry> entries) {
    // The tables are registered before the overlay state is set up, and the load comes last,
    // because both lookups below ask about the state after a load.
    brx::code::register_code_tables();
    xlate::overlays::init_overlays();
    xlate::overlays::load_overlays(0x1000, 0x80000400, 0x100000);
    const uint16_t position = xlate::overlays::get_sections_by_rom().at(kMainSegmentRom);
    for (std::size_t i = 0; i < entries.size(); i++) {
        xlate::SectionFunction found{};
        // Two separate lookups must agree with the entry: the one by memory address gives the
        // function pointer, and the one by section position and offset also gives the ROM size.
        if (xlate::get_function(entries[i].address) != entries[i].func ||
            !xlate::overlays::find_section_function(position, entries[i].address - kMainSegmentVram, found) ||
            found.rom_size != entries[i].rom_size) {
            // Without the 10, a failure at position 0 would exit with 0 and look like success. A
            // mismatch in the third entry exits with 12.
            std::exit(static_cast<int>(10 + i));
        }
    }
    // The parent test looks only at the exit status, so the child must end here and not return
    // into the test body.
    std::exit(0);
}

TEST(KernelTables, EveryKernelRoutineResolvesWithItsRomSize) {
    // Copied into Entry form so that these routines and the fixed table go through the same check.
    std::vector<Entry> entries;
    for (const UnreachedRoutine& r : unreached_routines()) {
        entries.push_back({r.address, r.routine, r.rom_size});
    }
    // Registration is once per process: the scenario runs in a child.
    EXPECT_EXIT(check_entries_after_load(entries), testing::ExitedWithCode(0), "");
}

// Runs in its own child too, so the registration done for the other table cannot collide with this
// one.
TEST(KernelTables, EveryLibraryRoutineResolvesWithItsRomSize) {
    EXPECT_EXIT(check_entries_after_load(kLibraryEntries), testing::ExitedWithCode(0), "");
}

// ---- Device bus ----------------------------------------------------------------

// Register words by physical address, with every write in order.
class RecordingBus : public DeviceBus {
public:
    // The bus installs itself as the one global device bus and its destructor sets that back to
    // null. Only one can be in use at a time, and the translated calls that need it must run while
    // it lives.
    RecordingBus() { set_device_bus(this); }
    ~RecordingBus() override { set_device_bus(nullptr); }

    // A register that no test has set reads as 0, because the map's index operator inserts a zero
    // word. Reads are not logged, so the tests can compare the writes alone.
    uint32_t read_word(uint32_t physical) override { return registers[physical]; }
    void write_word(uint32_t physical, uint32_t value) override {
        // The value is kept as well as logged, so a later read gives back the last word written.
        // Real status registers do not echo their writes, which is why the tests put the status
        // they want straight into registers.
        registers[physical] = value;
        writes.emplace_back(physical, value);
    }

    std::map<uint32_t, uint32_t> registers;
    std::vector<std::pair<uint32_t, uint32_t>> writes;
};

using Writes = std::vector<std::pair<uint32_t, uint32_t>>;

// Both routines take a physical address and choose the target by it: 0x00100000 is the RDRAM word
// seen at 0x80100000, while 0x04600010 goes to the bus. The value read is stored through the
// second argument, and v0 holds only the result code.
TEST(DeviceRegisters, ReadAndWriteReachRdramAndTheBus) {
    Rdram ram;
    RecordingBus bus;
    bus.registers[0x04600010] = 0x00000004;
    ram.set_u32(0x80100000, 0xCAFEF00D);

    auto r = call(func_8001CCD0, ram, regs(0x00100000, sx(0x80200000)));
    EXPECT_EQ(r.v0, 0u);
    EXPECT_EQ(ram.u32(0x80200000), 0xCAFEF00Du);
    call(func_8001CCD0, ram, regs(0x04600010, sx(0x80200004)));
    EXPECT_EQ(ram.u32(0x80200004), 4u);

    r = call(func_8001CD20, ram, regs(0x00100008, sx(0x87654321)));
    EXPECT_EQ(r.v0, 0u);
    EXPECT_EQ(ram.u32(0x80100008), 0x87654321u);
    call(func_8001CD20, ram, regs(0x04400000, 0x3016));
    // One entry only: the earlier store to 0x00100008 went to RDRAM and must not show up on the
    // bus.
    EXPECT_EQ(bus.writes, (Writes{{0x04400000, 0x3016}}));
}

TEST(DeviceRegisters, WithoutABusDevicesReadZeroAndTakeNothing) {
    Rdram ram;
    // Filled with ones so that the 0 expected below proves that the routine stored a zero and did
    // not just leave the word alone.
    ram.set_u32(0x80200000, 0xFFFFFFFF);
    call(func_8001CCD0, ram, regs(0x04600010, sx(0x80200000)));
    EXPECT_EQ(ram.u32(0x80200000), 0u);
    call(func_8001CD20, ram, regs(0x04400000, 1));
    EXPECT_EQ(call(func_8001EB40, ram, {}).v0, 0u);
}

TEST(DeviceRegisters, PiRegisterReadTakesTheCartridgeWordFromTheRom) {
    Rdram ram;
    std::vector<uint8_t> rom(0x40);
    for (std::size_t i = 0; i < rom.size(); i++) {
        // Each byte tells its own offset, so the word at 0x10 must be 0x90, 0x91, 0x92, 0x93 in
        // big-endian order, or 0x90919293.
        rom[i] = static_cast<uint8_t>(0x80 + i);
    }
    xlate::set_rom_contents(rom);
    xlate::write(ram, kCartridgeBase, 0xB0000000);
    EXPECT_EQ(call(func_8001D6E0, ram, regs(0x10, sx(0x80200000))).v0, 0u);
    EXPECT_EQ(ram.u32(0x80200000), 0x90919293u);
    // The image is 0x40 bytes long, so offset 0x40 is the first one outside it and reads as 0. The
    // destination still holds the previous word, which shows that the zero is really stored.
    call(func_8001D6E0, ram, regs(0x40, sx(0x80200000)));
    EXPECT_EQ(ram.u32(0x80200000), 0u) << "past the image";
    // The ROM contents outlive this test's locals, so they are emptied again before another test
    // runs.
    xlate::set_rom_contents({});
}

TEST(DeviceRegisters, HandleRegistersAreTheHandlesBaseOrTheRegister) {
    Rdram ram;
    RecordingBus bus;
    constexpr uint32_t kHandle = 0x80100000;
    // The handle's base is combined with the register offset and then made physical: 0xA5000000
    // with 0x510 gives 0x05000510 on the bus.
    xlate::write(ram, kHandle, PiHandle::base, 0xA5000000);
    bus.registers[0x05000508] = 0x02000000;
    EXPECT_EQ(call(func_80025BF0, ram, regs(sx(kHandle), 0x510, 0x80000000)).v0, 0u);
    EXPECT_EQ(bus.writes, (Writes{{0x05000510, 0x80000000}}));
    EXPECT_EQ(call(func_80025C40, ram, regs(sx(kHandle), 0x508, sx(0x80200000))).v0, 0u);
    EXPECT_EQ(ram.u32(0x80200000), 0x02000000u);
}

TEST(DeviceRegisters, SpStatusProgramCounterAndBusyTests) {
    Rdram ram;
    RecordingBus bus;
    call(func_8001EB50, ram, regs(0x00000125));
    EXPECT_EQ(bus.writes, (Writes{{0x04040010, 0x125}}));
    // Replaces the 0x125 that the bus kept from the write above. The top bit is set to show that
    // the status comes back sign-extended in v0. Bit 0, the halt bit, also lets the program
    // counter write below go through.
    bus.registers[0x04040010] = 0x80000001;
    EXPECT_EQ(call(func_8001EB40, ram, {}).v0, sx(0x80000001));

    bus.writes.clear();
    EXPECT_EQ(call(func_8001EB60, ram, regs(0x1000)).v0, 0u);
    EXPECT_EQ(bus.writes, (Writes{{0x04080000, 0x1000}}));
    bus.registers[0x04040010] = 0;
    // With the halt bit clear the routine returns -1 and leaves the program counter alone, so the
    // register still holds the 0x1000 of the first call.
    EXPECT_EQ(call(func_8001EB60, ram, regs(0x2000)).v0, sx(0xFFFFFFFF)) << "not halted";
    EXPECT_EQ(bus.registers[0x04080000], 0x1000u);

    // Each status has a single bit set, so the table pins down the mask: 0x04, 0x08 and 0x10 count
    // as busy, while halt (0x01) and the other two do not.
    const std::pair<uint32_t, uint64_t> sp_busy[] = {{0x01, 0}, {0x02, 0}, {0x04, 1}, {0x08, 1}, {0x10, 1}, {0x20, 0}};
    for (const auto& [status, busy] : sp_busy) {
        bus.registers[0x04040010] = status;
        EXPECT_EQ(call(func_8001EC30, ram, {}).v0, busy) << "SP status " << status;
    }
    // Only 0x100 counts as busy here; the bits on either side of it are tried to show that the
    // mask is no wider.
    const std::pair<uint32_t, uint64_t> dp_busy[] = {{0x080, 0}, {0x100, 1}, {0x200, 0}};
    for (const auto& [status, busy] : dp_busy) {
        bus.registers[0x0410000C] = status;
        EXPECT_EQ(call(func_8001EC60, ram, {}).v0, busy) << "DP status " << status;
    }
}

TEST(DeviceRegisters, RawSpTransferProgramsTheDirectionsLength) {
    Rdram ram;
    RecordingBus bus;
    EXPECT_EQ(call(func_8001EBA0, ram, regs(0, 0x04001000, sx(0x80123400), 0x100)).v0, 0u);
    // The order matters on the hardware, where writing the length starts the transfer, so both
    // addresses must be in place first. The RDRAM address is made physical, and the length
    // register takes the byte count less one: 0x100 becomes 0xFF.
    EXPECT_EQ(bus.writes, (Writes{{0x04040000, 0x04001000}, {0x04040004, 0x00123400}, {0x0404000C, 0xFF}}));
    bus.writes.clear();
    call(func_8001EBA0, ram, regs(1, 0x04000000, sx(0x80200000), 8));
    // Direction 1 uses the other length register, 0x04040008; 8 bytes are written as 7. The length
    // is again the last write.
    EXPECT_EQ(bus.writes.back(), (std::pair<uint32_t, uint32_t>{0x04040008, 7}));

    bus.writes.clear();
    // Bit 0x04 is one of the busy bits, so the call must return -1 before it touches a register.
    // The earlier transfers passed because an unset status reads as 0.
    bus.registers[0x04040010] = 0x04;
    EXPECT_EQ(call(func_8001EBA0, ram, regs(0, 0, sx(0x80200000), 8)).v0, sx(0xFFFFFFFF));
    EXPECT_TRUE(bus.writes.empty());
}

TEST(DeviceRegisters, RawPiTransferProgramsAddressesAndLength) {
    struct Case {
        uint32_t direction;
        uint32_t length_register;
        uint64_t v0;
    };
    // Direction 0 writes its length to 0x0460000C and direction 1 to 0x04600008. Any other
    // direction is refused with -1; a length_register of 0 in that row means that no length write
    // is expected.
    const Case cases[] = {{0, 0x0460000C, 0}, {1, 0x04600008, 0}, {2, 0, sx(0xFFFFFFFF)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction);
        Rdram ram;
        RecordingBus bus;
        xlate::write(ram, kCartridgeBase, 0xB0000000);
        const auto r = call(func_8001D960, ram, regs(c.direction, 0x00A21750, sx(0x80090000), 0x400));
        EXPECT_EQ(r.v0, c.v0);
        // The addresses are expected for the refused direction as well, since the routine looks at
        // the direction only after programming them. The cartridge address joins the base and
        // turns physical: 0xB0000000 with 0x00A21750 gives 0x10A21750.
        Writes expected = {{0x04600000, 0x00090000}, {0x04600004, 0x10A21750}};
        if (c.length_register != 0) {
            expected.emplace_back(c.length_register, 0x3FF);
        }
        EXPECT_EQ(bus.writes, expected);
    }
}

TEST(DeviceRegisters, HandleTransferReprogramsTimingOnlyForAnotherHandle) {
    Rdram ram;
    RecordingBus bus;
    constexpr uint32_t kHandle = 0x80100000;
    xlate::write(ram, kHandle, PiHandle::base, 0xA5000000);
    xlate::write(ram, kHandle, PiHandle::domain, 1);
    xlate::write(ram, kHandle, PiHandle::latency, 3);
    xlate::write(ram, kHandle, PiHandle::pulse, 6);
    xlate::write(ram, kHandle, PiHandle::page_size, 7);
    xlate::write(ram, kHandle, PiHandle::release, 2);
    CallArgs args = regs(sx(kHandle), 0, 0x400, sx(0x80200000));
    // The size is the fifth argument, so it travels on the stack and not in a register.
    args.stack = {0x100};
    EXPECT_EQ(call(func_8001DA40, ram, args).v0, 0u);
    // The four timing registers of domain 1 come first, then the transfer itself: the RDRAM
    // address, the device address (0xA5000000 with 0x400, made physical) and the size less one.
    EXPECT_EQ(bus.writes, (Writes{{0x04600024, 3},
                                  {0x04600028, 6},
                                  {0x0460002C, 7},
                                  {0x04600030, 2},
                                  {0x04600000, 0x00200000},
                                  {0x04600004, 0x05000400},
                                  {0x0460000C, 0xFF}}));
    bus.writes.clear();
    call(func_8001DA40, ram, args);
    // What remains are the two addresses and the length. The second call runs on the same RDRAM
    // and bus as the first, so the handle is already the current one.
    EXPECT_EQ(bus.writes.size(), 3u) << "the same handle keeps the timing";
}

TEST(DiskHandle, SetUpFillsLinksAndNamesTheHandle) {
    Rdram ram;
    RecordingBus bus;
    constexpr uint32_t kHandleList = 0x80032C2C;
    // An older handle heads the list. The new one must be pushed in front of it, so its next link
    // takes 0x8003ED10 and the head word takes kDiskHandle.
    ram.set_u32(kHandleList, 0x8003ED10);
    // Non-zero bytes beforehand, so that the all-zero check on the transfer record shows that the
    // routine clears it.
    ram.fill(PiHandle::transfer.at(kDiskHandle), DiskTransfer::size, 0xEE);
    const auto r = call(func_8001D780, ram, {});
    EXPECT_EQ(r.v0, sx(kDiskHandle));
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::type), 2);
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::base), 0xA5000000u);
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::latency), 3);
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::pulse), 6);
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::page_size), 6);
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::release), 2);
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::domain), 1);
    EXPECT_EQ(ram.bytes(PiHandle::transfer.at(kDiskHandle), DiskTransfer::size),
              std::vector<uint8_t>(DiskTransfer::size, 0));
    EXPECT_EQ(xlate::read(ram, kDiskHandle, PiHandle::next), 0x8003ED10u);
    EXPECT_EQ(ram.u32(kHandleList), kDiskHandle);
    EXPECT_EQ(xlate::read(ram, kDiskHandlePointer), kDiskHandle);
    // Setting up the handle also programs the domain 1 timing at once, with the same four values
    // that it stores in the handle.
    EXPECT_EQ(bus.writes, (Writes{{0x04600024, 3}, {0x04600028, 6}, {0x0460002C, 6}, {0x04600030, 2}}));
}

// ---- Threads ---------------------------------------------------------------------

constexpr uint32_t kQueue = 0x80100000;
// A record that ends a queue in place of 0. The tests give it priority -1, below every real
// thread, so an insertion by priority stops in front of it.
constexpr uint32_t kSentinel = 0x80100010;

// Records are 0x40 bytes apart, room enough for the link, priority, queue and state fields used
// here. The six threads of the insertion test end at 0x80100280, below the wait queue and the
// message queue used later.
uint32_t thread_at(int i) {
    return 0x80100100 + 0x40 * static_cast<uint32_t>(i);
}

// The threads a queue links, from its head word up to the end (the sentinel
// or 0, not included).
std::vector<uint32_t> queue_order(const Rdram& ram, uint32_t queue) {
    std::vector<uint32_t> order;
    // The walk reads the links straight from RDRAM instead of calling a queue routine, so a wrong
    // link left by the routine under test is seen as it is.
    for (uint32_t t = ram.u32(queue); t != 0 && t != kSentinel; t = ram.u32(t + kestrel::kOSThreadNext)) {
        order.push_back(t);
    }
    return order;
}

void make_thread(Rdram& ram, int i, int32_t priority) {
    ram.set_u32(thread_at(i) + kestrel::kOSThreadPriority, static_cast<uint32_t>(priority));
}

TEST(ThreadQueue, InsertGoesBehindEqualOrHigherPriority) {
    for (const uint32_t end : {kSentinel, 0u}) {
        SCOPED_TRACE(end == 0 ? "queue ending in 0" : "queue ending in the sentinel");
        Rdram ram;
        ram.set_u32(kSentinel + kestrel::kOSThreadPriority, 0xFFFFFFFF);
        ram.set_u32(kQueue, end);
        // Equal priorities keep their order of arrival. Threads 1 and 4 (priority 10) come first,
        // then 0 and 2 (5), then 3 (1) and 5 (0). Inserting 4 must pass thread 1 but stop before
        // 0.
        const int32_t priorities[] = {5, 10, 5, 1, 10, 0};
        for (int i = 0; i < 6; i++) {
            make_thread(ram, i, priorities[i]);
            call(func_8001D49C, ram, regs(sx(kQueue), sx(thread_at(i))));
            EXPECT_EQ(ram.u32(thread_at(i) + kestrel::kOSThreadQueue), kQueue);
        }
        EXPECT_EQ(queue_order(ram, kQueue),
                  (std::vector<uint32_t>{thread_at(1), thread_at(4), thread_at(0), thread_at(2), thread_at(3),
                                         thread_at(5)}));
        // The last thread must carry on the end marker that the queue had before, whether that is
        // 0 or the sentinel.
        EXPECT_EQ(ram.u32(thread_at(5) + kestrel::kOSThreadNext), end);
    }
}

TEST(ThreadQueue, PopTakesTheHeadAndAnEmptyQueueGivesZero) {
    Rdram ram;
    ram.set_u32(kQueue, thread_at(0));
    ram.set_u32(thread_at(0) + kestrel::kOSThreadNext, thread_at(1));
    EXPECT_EQ(call(func_8001D4E4, ram, regs(sx(kQueue))).v0, sx(thread_at(0)));
    EXPECT_EQ(ram.u32(kQueue), thread_at(1));
    EXPECT_EQ(call(func_8001D4E4, ram, regs(sx(kQueue))).v0, sx(thread_at(1)));
    EXPECT_EQ(ram.u32(kQueue), 0u);
    // An empty queue is not an error: the pop returns 0 and the head word stays 0.
    EXPECT_EQ(call(func_8001D4E4, ram, regs(sx(kQueue))).v0, 0u);
    EXPECT_EQ(ram.u32(kQueue), 0u);
}

TEST(ThreadQueue, UnlinkRemovesOnlyTheNamedThread) {
    struct Case {
        int removed;
        std::vector<int> left;
    };
    // The four cases are the head, where the queue word itself changes, a middle thread, the last
    // one, whose predecessor must take over the sentinel, and a thread that is not linked, which
    // must change nothing.
    const Case cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {3, {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "thread " << c.removed);
        Rdram ram;
        ram.set_u32(kQueue, thread_at(0));
        ram.set_u32(thread_at(0), thread_at(1));
        ram.set_u32(thread_at(1), thread_at(2));
        ram.set_u32(thread_at(2), kSentinel);
        call(func_8001D740, ram, regs(sx(kQueue), sx(thread_at(c.removed))));
        std::vector<uint32_t> expected;
        for (const int i : c.left) {
            expected.push_back(thread_at(i));
        }
        EXPECT_EQ(queue_order(ram, kQueue), expected);
    }
}

TEST(ThreadQueue, DestroyLeavesTheRunQueueAndTheActiveList) {
    constexpr uint32_t kRunQueue = 0x80033A88;
    constexpr uint32_t kActiveThreads = 0x80033A8C;
    constexpr uint32_t kActiveNext = 0x0C;
    Rdram ram;
    // Three runnable threads on the run queue and the active list.
    ram.set_u32(kRunQueue, thread_at(0));
    ram.set_u32(kActiveThreads, thread_at(0));
    for (int i = 0; i < 3; i++) {
        // Each thread sits on two independent lists at once: the run queue through its next field,
        // ending in 0, and the active list through the word at 0x0C, ending in the sentinel.
        // Destroying a thread has to unlink it from both.
        ram.set_u32(thread_at(i) + kestrel::kOSThreadNext, i < 2 ? thread_at(i + 1) : 0);
        ram.set_u32(thread_at(i) + kActiveNext, i < 2 ? thread_at(i + 1) : kSentinel);
        ram.set_u32(thread_at(i) + kestrel::kOSThreadQueue, kRunQueue);
        ram.set_u16(thread_at(i) + kestrel::kOSThreadState, 2);
    }
    ram.set_u32(kSentinel + kestrel::kOSThreadPriority, 0xFFFFFFFF);
    call(func_80025A90, ram, regs(sx(thread_at(1))));
    EXPECT_EQ(queue_order(ram, kRunQueue), (std::vector<uint32_t>{thread_at(0), thread_at(2)}));
    EXPECT_EQ(ram.u32(thread_at(0) + kActiveNext), thread_at(2));
    // Thread 0 now heads the active list and points at thread 2, since thread 1 is gone, so this
    // covers the case where the list's head word itself must move.
    call(func_80025A90, ram, regs(sx(thread_at(0))));
    EXPECT_EQ(ram.u32(kActiveThreads), thread_at(2));
}

// The destroy and yield routines read and write the state halfword in the OS
// layer's encoding: a thread the OS layer created but never started is
// stopped and stays where it is; one it queued leaves its queue.
TEST(ThreadQueue, DestroyAndYieldUseTheOsLayersThreadStates) {
    using kestrel::OSThread;
    using kestrel::ThreadState;
    constexpr uint32_t kWaitQueue = 0x80100300;
    constexpr uint32_t kRunningThread = 0x80033A90;
    struct Case {
        const char* name;
        ThreadState state;
        bool leaves_queue;
    };
    const Case cases[] = {{"stopped", ThreadState::stopped, false}, {"queued", ThreadState::queued, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rdram ram;
        for (int i = 0; i < 2; i++) {
            // Priorities 10 and 9 put thread 0 at the head, so whether it left the queue can be
            // seen from the first entry alone.
            xlate::write(ram, thread_at(i), OSThread::priority, 10 - i);
            kestrel::thread_queue_insert(ram, kWaitQueue, thread_at(i));
        }
        // Written after both insertions, so that this is the state the destroy routine finds.
        xlate::write(ram, thread_at(0), OSThread::state, c.state);
        xlate::write(ram, thread_at(1), OSThread::state, ThreadState::queued);
        call(func_80025A90, ram, regs(sx(thread_at(0))));
        const std::vector<uint32_t> both{thread_at(0), thread_at(1)};
        const std::vector<uint32_t> rest{thread_at(1)};
        // The queue is checked twice, through the OS layer's own peek and by following the raw
        // links, because both sides must agree on the layout.
        EXPECT_EQ(kestrel::thread_queue_peek(ram, kWaitQueue), c.leaves_queue ? thread_at(1) : thread_at(0));
        EXPECT_EQ(queue_order(ram, kWaitQueue), c.leaves_queue ? rest : both);

        // The yield marks the running thread queued, never a third value.
        ram.set_u32(kRunningThread, thread_at(0));
        call(func_80025CE0, ram, regs());
        EXPECT_EQ(xlate::read(ram, thread_at(0), OSThread::state), ThreadState::queued);
    }
}

// ---- Messages and the PI lock -------------------------------------------------------

constexpr uint32_t kMesgQueue = 0x80100400;
constexpr uint32_t kMesgRing = 0x80100420;
constexpr uint32_t kWord = 0x80100440;

TEST(MessageJam, GoesInFrontAndRefusesAFullQueue) {
    Rdram ram;
    kestrel::osCreateMesgQueue(ram, kMesgQueue, kMesgRing, 2);
    kestrel::mesg_send(ram, kMesgQueue, 1, false, false);
    EXPECT_EQ(call(func_8001E100, ram, regs(sx(kMesgQueue), 9, 0)).v0, 0u);
    // The ring has two places, taken by 1 and 9, so a further message that may not wait is refused
    // with -1. The receives below show that 9 went ahead of the older 1 and that 7 was not stored.
    EXPECT_EQ(call(func_8001E100, ram, regs(sx(kMesgQueue), 7, 0)).v0, sx(0xFFFFFFFF));
    for (const uint32_t expected : {9u, 1u}) {
        ASSERT_TRUE(kestrel::mesg_recv(ram, kMesgQueue, kWord, false));
        EXPECT_EQ(ram.u32(kWord), expected);
    }
}

TEST(PiEvent, PostsTheRegisteredMessageWhenThereIsRoom) {
    // Entries are 8 bytes, a queue address followed by a message, and this is the one at index 8:
    // 0x8005EE50 plus 0x40 is 0x8005EE90.
    constexpr uint32_t kPiEventEntry = 0x8005EE50 + 8 * 8;
    Rdram ram;
    call(func_8002599C, ram, {});  // no queue registered: nothing to post
    kestrel::osCreateMesgQueue(ram, kMesgQueue, kMesgRing, 1);
    ram.set_u32(kPiEventEntry, kMesgQueue);
    ram.set_u32(kPiEventEntry + 4, 0x1234);
    call(func_8002599C, ram, {});
    // The single place is already taken, so the second post is dropped without waiting and the
    // count stays at 1.
    call(func_8002599C, ram, {});
    EXPECT_EQ(ram.s32(kMesgQueue + kestrel::kOSMesgQueueValidCount), 1);
    EXPECT_EQ(ram.u32(kMesgRing), 0x1234u);
}

TEST(PiAccessLock, CreatedOnFirstTakeThenTakenAndGivenBack) {
    constexpr uint32_t kReady = 0x80033AA0;
    constexpr uint32_t kLockQueue = 0x8005F2C8;
    Rdram ram;
    std::vector<int32_t> held;  // messages in the lock's queue after each step
    // The calls run on a thread of their own that first registers itself as the main game thread.
    // The counts are collected in held and checked after the join, when nothing else touches the
    // RDRAM any more.
    std::thread game([&] {
        kestrel::set_main_thread();
        auto tokens = [&] { held.push_back(ram.s32(kLockQueue + kestrel::kOSMesgQueueValidCount)); };
        call(func_8001D8D0, ram, {});
        tokens();
        // A second creation would put the buffer word back.
        ram.set_u32(kLockQueue + kestrel::kOSMesgQueueMsg, 0x80100500);
        call(func_8001D914, ram, {});
        tokens();
        call(func_8001D8D0, ram, {});
        tokens();
        call(func_8001D914, ram, {});
        tokens();
    });
    game.join();
    EXPECT_EQ(ram.u32(kReady), 1u);
    EXPECT_EQ(ram.u32(kLockQueue + kestrel::kOSMesgQueueMsgCount), 1u);
    EXPECT_EQ(ram.u32(kLockQueue + kestrel::kOSMesgQueueMsg), 0x80100500u);
    // The lock is a queue of one message, and holding the lock means having taken that message
    // out. The count is therefore 0 after each take and 1 after each return.
    EXPECT_EQ(held, (std::vector<int32_t>{0, 1, 0, 1}));
}

TEST(PiManager, CommandQueueOnlyWhileActive) {
    Rdram ram;
    // The queue address is in place while the active flag at 0x80032C10 is still 0, so the first
    // result of 0 can only come from the flag.
    ram.set_u32(0x80032C18, 0x8003CA20);
    EXPECT_EQ(call(func_8001E250, ram, {}).v0, 0u);
    ram.set_u32(0x80032C10, 1);
    EXPECT_EQ(call(func_8001E250, ram, {}).v0, sx(0x8003CA20));
}

// ---- Processor state ------------------------------------------------------------

TEST(ProcessorState, RoundingModeSetsTheHostModeAndReturnsTheOldOne) {
    // The routine changes the rounding mode of the host thread itself, so the old mode is saved
    // here and restored at the end; otherwise later floating-point work on this thread would round
    // differently.
    const int saved = std::fegetround();
    Rdram ram;
    const std::pair<uint32_t, int> modes[] = {
        {1, FE_TOWARDZERO}, {2, FE_UPWARD}, {3, FE_DOWNWARD}, {4, FE_TONEAREST}, {0xFFFFFFF9, FE_TOWARDZERO}};
    uint64_t previous = 0;
    for (const auto& [code, host_mode] : modes) {
        EXPECT_EQ(call(func_8001CCC0, ram, regs(code)).v0, previous);
        EXPECT_EQ(std::fegetround(), host_mode);
        // Only the low two bits of the code count. Code 4 is therefore mode 0, rounding to
        // nearest, and 0xFFFFFFF9 is mode 1, toward zero; the call after code 4 must return 0.
        previous = code & 3;
    }
    std::fesetround(saved);
}

TEST(ProcessorState, InterruptMaskClearsAndSetsBits) {
    Rdram ram;
    xlate::write(ram, kGlobalInterruptMask, 0x003FFF01);
    call(func_80025B90, ram, regs(kPiInterruptBits));
    // Of the bits passed, only 0x00100000 leaves the mask: 0x003FFF01 becomes 0x002FFF01. Setting
    // the same bits again restores the starting value.
    EXPECT_EQ(xlate::read(ram, kGlobalInterruptMask), 0x002FFF01u) << "0x401 stays set";
    call(func_80025C90, ram, regs(kPiInterruptBits));
    EXPECT_EQ(xlate::read(ram, kGlobalInterruptMask), 0x003FFF01u);
}

TEST(TaskCopy, MakesTheNonZeroAddressesPhysical) {
    constexpr uint32_t kTask = 0x80100000;
    Rdram ram;
    for (uint32_t i = 0; i < 16; i++) {
        // Every word differs and carries the 0x80000000 segment bits, so a word converted or
        // copied to the wrong place is noticed. The word at 0x10 goes from 0x80200400 to
        // 0x00200400, while its neighbour at 0x14 stays 0x80200500.
        ram.set_u32(kTask + 4 * i, 0x80200000 + 0x100 * i);
    }
    ram.set_u32(kTask + 0x38, 0);  // no yield data
    const auto r = call(func_800128E0, ram, regs(sx(kTask)));
    const uint32_t copy = r.v0_u32();
    // Fatal on failure, because the comparison below needs the original and the copy to be two
    // different records.
    ASSERT_NE(copy, kTask);
    for (uint32_t i = 0; i < 16; i++) {
        const uint32_t offset = 4 * i;
        const uint32_t original = ram.u32(kTask + offset);
        const bool address = offset == 0x10 || offset == 0x18 || offset == 0x20 || offset == 0x28 ||
                             offset == 0x2C || offset == 0x30 || offset == 0x38;
        SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << offset);
        EXPECT_EQ(ram.u32(copy + offset), address ? original & 0x1FFFFFFF : original);
    }
}

// ---- Timers -----------------------------------------------------------------------

constexpr uint32_t kTimerHead = 0x80100000;

uint32_t timer_at(int i) {
    return 0x80100100 + Timer::size * static_cast<uint32_t>(i);
}

void start_timer(Rdram& ram, int i, uint64_t delay, uint64_t interval) {
    // A 64-bit argument starts on an even register, so the delay takes the third and fourth, high
    // word first, and the second is an unused 0. The interval follows on the stack in the same
    // order, and then the queue and message, both 0.
    CallArgs args = regs(sx(timer_at(i)), 0, sx(static_cast<uint32_t>(delay >> 32)), sx(static_cast<uint32_t>(delay)));
    args.stack = {static_cast<uint32_t>(interval >> 32), static_cast<uint32_t>(interval), 0, 0};
    EXPECT_EQ(call(func_80023890, ram, args).v0, 0u);
}

// The ring from the head: each timer with its delay after the one in front;
// the prev links must mirror the next links.
std::vector<std::pair<uint32_t, uint64_t>> timer_ring(const Rdram& ram) {
    std::vector<std::pair<uint32_t, uint64_t>> ring;
    uint32_t prev = kTimerHead;
    for (uint32_t t = xlate::read(ram, kTimerHead, Timer::next); t != kTimerHead;
         t = xlate::read(ram, t, Timer::next)) {
        EXPECT_EQ(xlate::read(ram, t, Timer::prev), prev);
        ring.emplace_back(t, xlate::read(ram, t, Timer::remaining));
        prev = t;
        // A damaged link could make the walk circle without reaching the head again, so it gives
        // up after nine timers and lets the comparison fail.
        if (ring.size() > 8) {
            break;
        }
    }
    // Closes the ring backwards: the head's prev is the last timer, or the head itself when the
    // ring is empty.
    EXPECT_EQ(xlate::read(ram, kTimerHead, Timer::prev), prev);
    return ring;
}

TEST(TimerList, StartedTimersQueueByDelayEachAfterTheOneInFront) {
    Rdram ram;
    xlate::test::ManualClock clock;
    xlate::write(ram, kTimerList, kTimerHead);
    // Stale bytes in the head record, so that the empty ring below proves that the set-up writes
    // both links.
    ram.fill(kTimerHead, Timer::size, 0xEE);
    call(func_8001E280, ram, {});
    EXPECT_TRUE(timer_ring(ram).empty());

    start_timer(ram, 0, 300000, 0);
    start_timer(ram, 1, 100000, 0);
    start_timer(ram, 2, 0, 200000);  // a delay of 0 waits one interval
    start_timer(ram, 3, 100000, 0);  // in front of the timer of equal delay
    using Ring = std::vector<std::pair<uint32_t, uint64_t>>;
    // Each entry holds only the difference from the one in front. Absolute delays of 100000,
    // 100000, 200000 and 300000 thus read 100000, 0, 100000 and 100000; inserting a timer also
    // lowers the value of the one behind it.
    EXPECT_EQ(timer_ring(ram),
              (Ring{{timer_at(3), 100000}, {timer_at(1), 0}, {timer_at(2), 100000}, {timer_at(0), 100000}}));

    // 3 ms = 140,625 counts: the first timer runs out, and the one behind it
    // with no delay of its own; the count is taken off the first only, so the
    // third keeps its whole delay.
    clock.advance(std::chrono::milliseconds(3));
    call(func_8001E30C, ram, {});
    EXPECT_EQ(timer_ring(ram), (Ring{{timer_at(2), 100000}, {timer_at(0), 100000}}));
    EXPECT_EQ(xlate::read(ram, kTimerCounter), 140625u);
    // A timer that has run out has its links cleared, which sets it apart from one still in the
    // ring.
    EXPECT_EQ(xlate::read(ram, timer_at(3), Timer::next), 0u);
    EXPECT_EQ(xlate::read(ram, timer_at(1), Timer::next), 0u);
}

TEST(TimerList, PeriodicTimerGoesBackWithItsInterval) {
    Rdram ram;
    xlate::test::ManualClock clock;
    xlate::write(ram, kTimerList, kTimerHead);
    call(func_8001E280, ram, {});
    // Due first after 1000 counts, then every 50000. The timer started next, at 30000, is stored
    // behind it as 29000.
    start_timer(ram, 0, 1000, 50000);
    start_timer(ram, 1, 30000, 0);
    clock.advance(std::chrono::milliseconds(1));  // 46,875 counts
    call(func_8001E30C, ram, {});
    using Ring = std::vector<std::pair<uint32_t, uint64_t>>;
    // The periodic timer ran out first and went back in behind the other.
    EXPECT_EQ(timer_ring(ram), (Ring{{timer_at(1), 29000}, {timer_at(0), 21000}}));
}

// ---- VI contexts ------------------------------------------------------------------

constexpr uint32_t kMode = 0x80100000;

void put_mode(Rdram& ram) {
    using namespace kestrel;
    ram.set_u32(kMode + kOSViModeControl, 0x3016);
    ram.set_u32(kMode + kOSViModeWidth, 320);
    ram.set_u32(kMode + kOSViModeBurst, 0x03E52239);
    ram.set_u32(kMode + kOSViModeVSync, 0x20D);
    ram.set_u32(kMode + kOSViModeHSync, 0xC15);
    ram.set_u32(kMode + kOSViModeLeap, 0x0C150C15);
    ram.set_u32(kMode + kOSViModeHStart, 0x006C02EC);
    ram.set_u32(kMode + kOSViModeXScale, 0x00000200);
    for (uint32_t field = 0; field < 2; field++) {
        // The two field records are 0x14 bytes apart. Every value in the second differs from the
        // first, so the swap test can tell which field a register was loaded from.
        const uint32_t f = kMode + kOSViModeField0 + 0x14 * field;
        ram.set_u32(f + kOSViFieldOrigin, 0x280 + field * 0x280);
        ram.set_u32(f + kOSViFieldYScale, 0x00A00400 + field);
        ram.set_u32(f + kOSViFieldVStart, 0x002501FF + field);
        ram.set_u32(f + kOSViFieldVBurst, 0x000E0204 + field);
        ram.set_u32(f + kOSViFieldVIntr, 2 + field);
    }
}

TEST(ViContexts, SwapProgramsTheRegistersAndExchangesTheContexts) {
    struct Case {
        const char* name;
        uint16_t flags;
        uint32_t line;
        // The registers that vary by case. The origin is the physical framebuffer plus the field's
        // offset, 0x00200000 + 0x280. The factor 0.5 halves the low half of the vertical scale,
        // 0x400 to 0x200, and the vertical offset replaces its high half, 0x00A0 to 0x0123.
        uint32_t origin, y_scale, v_start;
    };
    const Case cases[] = {
        {"plain, even line", 0, 0x100, 0x00200280, 0x00A00400, 0x002501FF},
        {"odd line takes the second field", 0, 0x101, 0x00200500, 0x00A00401, 0x00250200},
        {"vertical factor", kViFlagYScale, 0, 0x00200280, 0x00A00200, 0x002501FF},
        {"vertical offset", kViFlagYOffset, 0, 0x00200280, 0x01230400, 0x002501FF},
        {"blank output", kViFlagBlank, 0, 0, 0x00A00400, 0x002501FF},
        {"repeat the first line", kViFlagRepeatLine, 0, 0x00200000, 0, 0x002501FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rdram ram;
        RecordingBus bus;
        put_mode(ram);
        const uint32_t current = kViContextBlock.at(0);
        const uint32_t next = kViContextBlock.at(1);
        xlate::write(ram, kViCurrentContext, current);
        xlate::write(ram, kViNextContext, next);
        xlate::write(ram, next, ViContext::flags, c.flags);
        xlate::write(ram, next, ViContext::framebuffer, 0x80200000);
        xlate::write(ram, next, ViContext::mode, kMode);
        // Differs from the mode's own control word, 0x3016, so the final write shows that the
        // value comes from the context.
        xlate::write(ram, next, ViContext::control, 0x3216);
        // The factor and the offset are filled in for every case, so the rows without their flags
        // also show that they are then ignored.
        xlate::write(ram, next, ViContext::y_factor, 0.5f);
        xlate::write(ram, next, ViContext::y_offset, 0x0123);
        // The current line register. Its low bit selects the field, so 0x100 takes the first and
        // 0x101 the second.
        bus.registers[0x04400010] = c.line;

        call(func_8001E7D0, ram, {});
        EXPECT_EQ(bus.writes, (Writes{{0x04400004, c.origin},
                                      {0x04400008, 320},
                                      {0x04400014, 0x03E52239},
                                      {0x04400018, 0x20D},
                                      {0x0440001C, 0xC15},
                                      {0x04400020, 0x0C150C15},
                                      {0x04400024, 0x006C02EC},
                                      {0x04400028, c.v_start},
                                      {0x0440002C, 0x000E0204 + (c.line & 1)},
                                      {0x0440000C, 2 + (c.line & 1)},
                                      {0x04400030, 0x200},
                                      {0x04400034, c.y_scale},
                                      {0x04400000, 0x3216}}));
        EXPECT_EQ(xlate::read(ram, kViCurrentContext), next);
        EXPECT_EQ(xlate::read(ram, kViNextContext), current);
        // After the exchange, the context that is now next is a full copy of the one shown, so
        // later changes start from the present settings.
        EXPECT_EQ(ram.bytes(current, ViContext::size), ram.bytes(next, ViContext::size));
        EXPECT_EQ(call(func_8001E7C0, ram, {}).v0, sx(next));
    }
}

TEST(ViContexts, SetUpChoosesTheModeOfTheTvTypeAndStartsBlank) {
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0, 0x80033E10}, {1, 0x80033EB0}, {2, 0x80033E60}, {3, 0x80033EB0}};
    for (const auto& [tv_type, mode] : cases) {
        SCOPED_TRACE(testing::Message() << "TV type " << tv_type);
        Rdram ram;
        RecordingBus bus;
        xlate::write(ram, kTvType, tv_type);
        // The control word is the only part of the mode filled in; it is enough to recognise the
        // mode by the last register write.
        ram.set_u32(mode + kestrel::kOSViModeControl, 0x311E);
        ram.fill(kViContexts, 2 * ViContext::size, 0xEE);
        call(func_8001E680, ram, {});
        const uint32_t shown = xlate::read(ram, kViCurrentContext);
        // Set-up ends with a swap: the second context, prepared as next, is now the current one,
        // and the first has become next.
        EXPECT_EQ(shown, kViContextBlock.at(1));
        EXPECT_EQ(xlate::read(ram, kViNextContext), kViContexts);
        EXPECT_EQ(xlate::read(ram, shown, ViContext::mode), mode);
        EXPECT_EQ(xlate::read(ram, shown, ViContext::flags), kViFlagBlank);
        EXPECT_EQ(xlate::read(ram, shown, ViContext::retraces), 1);
        EXPECT_EQ(xlate::read(ram, shown, ViContext::framebuffer), 0x80000000u);
        // Fatal on failure, since front and back may not be called on an empty list.
        ASSERT_GE(bus.writes.size(), 2u);
        EXPECT_EQ(bus.writes.front(), (std::pair<uint32_t, uint32_t>{0x04400000, 0})) << "the VI stops first";
        EXPECT_EQ(bus.writes.back(), (std::pair<uint32_t, uint32_t>{0x04400000, 0x311E}));
    }
}

} // namespace

} // namespace brx::test
