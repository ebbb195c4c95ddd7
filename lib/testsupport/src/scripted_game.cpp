/*
 * Runs C++ callables as threads of an emulated game, so tests can script scheduling and message
 * scenarios. Each callable gets a slot and an entry address, and a trampoline for that slot leads
 * the function lookup back to it. run() executes the boot code on a host thread and waits until a
 * game thread calls finish(); the destructor then ends the threads and empties the slots. Records,
 * stacks and queues come from one region that is handed out upwards and not reused within a game.
 */
#include "testsupport/scripted_game.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "kestrel/message_health.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "testsupport/call.h"
#include "testsupport/hex.h"
#include "xlate/overlays.h"

namespace xlate::test {

namespace {

// Scenario records, stacks and queues: above the game's heap arena
// (0x80200000..0x803FFFFF, cleared on its first use), below the framebuffers.
constexpr uint32_t kScenarioMemory = 0x80400000;
constexpr uint32_t kScenarioMemoryEnd = 0x80700000;
constexpr uint32_t kStackSize = 0x800;
// Entry addresses of registered functions: outside the console's 8 MB, so
// they never stand for game code.
constexpr uint32_t kEntryBase = 0x80FF0000;

ScriptedGame* g_active = nullptr;
// Global because a trampoline is a plain function pointer and cannot carry a game object; this is
// why only one game may exist at a time.
std::array<GameFunction, ScriptedGame::kMaxFunctions> g_functions;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "scripted game: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// One translated function per slot: the function lookup hands out plain
// function pointers, so each slot needs its own.
template <std::size_t I>
void trampoline(uint8_t* rdram, xlate_context* ctx) {
    g_functions[I](rdram, ctx);
}

template <std::size_t... I>
constexpr std::array<xlate_func_t*, sizeof...(I)> make_trampolines(std::index_sequence<I...>) {
    return {&trampoline<I>...};
}

constexpr auto kTrampolines = make_trampolines(std::make_index_sequence<ScriptedGame::kMaxFunctions>{});

} // namespace

ScriptedGame::ScriptedGame(Rdram& rdram) : rdram_(rdram.base()), next_free_(kScenarioMemory) {
    if (g_active != nullptr) {
        fail("only one game may exist at a time");
    }
    g_active = this;
    kestrel::init_thread_cleanup();
}

ScriptedGame::~ScriptedGame() {
    // Every game thread is blocked now (the finisher included), so the host
    // may take their records away.
    kestrel::abandon_game_threads(rdram_);
    // The slots may be emptied only after the threads have gone, since a thread body runs out of
    // its slot in g_functions.
    if (!wait_for_live_threads(0)) {
        fail("game threads did not end after the game was abandoned");
    }
    // The wake-up message for a parked thread, when no thread was parked.
    kestrel::deliver_external_messages(rdram_);
    kestrel::take_health_counters();
    for (std::size_t i = 0; i < functions_; i++) {
        // Destroys the callable and whatever it captured.
        g_functions[i] = nullptr;
    }
    g_active = nullptr;
}

// The alignment must be a power of two, and at least 4 because the clearing below stores whole
// words. With next_free_ at 0x80400004 and align 8 the block starts at 0x80400008.
uint32_t ScriptedGame::allocate(uint32_t size, uint32_t align) {
    const uint32_t start = (next_free_ + align - 1) & ~(align - 1);
    if (start + size > kScenarioMemoryEnd) {
        fail("scenario memory exhausted");
    }
    next_free_ = start + size;
    // Clears in steps of 4, so a size of 6 clears 8 bytes.
    for (uint32_t a = start; a < start + size; a += 4) {
        wr_u32(rdram_, a, 0);
    }
    return start;
}

// Thread bodies take slots here as well, so they count towards kMaxFunctions. Slot 3 gets address
// 0x80FF000C. The callable is stored before its address is registered, so a lookup cannot lead to
// an empty slot.
uint32_t ScriptedGame::function(GameFunction fn) {
    if (functions_ == kMaxFunctions) {
        fail("too many functions");
    }
    const std::size_t slot = functions_++;
    g_functions[slot] = std::move(fn);
    const uint32_t address = kEntryBase + 4 * static_cast<uint32_t>(slot);
    overlays::add_loaded_function(address, kTrampolines[slot]);
    return address;
}

const ScriptedThread& ScriptedGame::thread(std::string name, int32_t id, int32_t priority, GameFunction body) {
    ScriptedThread t;
    t.name = std::move(name);
    t.id = id;
    t.priority = priority;
    t.entry = function(std::move(body));
    t.record = allocate(kestrel::kOSThreadFieldsSize, 8);
    // The stack grows downwards, so the thread is given the address just past the end of its
    // block.
    t.stack = allocate(kStackSize, 16) + kStackSize;
    // note() searches threads_ under the same mutex, possibly from a game thread while another
    // thread is being added.
    std::lock_guard lock(trace_mutex_);
    return threads_.emplace_back(std::move(t));
}

void ScriptedGame::create(const ScriptedThread& t, uint32_t arg) {
    kestrel::osCreateThread(rdram_, t.record, t.id, t.entry, arg, t.stack, t.priority);
}

void ScriptedGame::start(const ScriptedThread& t, uint32_t arg) {
    create(t, arg);
    kestrel::osStartThread(rdram_, t.record);
}

uint32_t ScriptedGame::queue(uint32_t capacity) {
    const uint32_t mq = allocate(kestrel::kOSMesgQueueSize, 8);
    // A queue of capacity 0 still gets one word, so its ring has an address of its own.
    const uint32_t ring = allocate(4 * (capacity == 0 ? 1 : capacity), 4);
    kestrel::osCreateMesgQueue(rdram_, mq, ring, capacity);
    return mq;
}

uint32_t ScriptedGame::word() {
    return allocate(4, 4);
}

// Takes no lock itself; the caller holds trace_mutex_, as note() does.
const ScriptedThread* ScriptedGame::find(uint32_t record) const {
    for (const ScriptedThread& t : threads_) {
        if (t.record == record) {
            return &t;
        }
    }
    return nullptr;
}

void ScriptedGame::note(std::string_view what) {
    const uint32_t self = kestrel::this_thread();
    std::lock_guard lock(trace_mutex_);
    std::string line;
    // A record address of 0 means the caller is not a game thread, which in a scenario is the boot
    // code.
    if (self == 0) {
        line = "boot";
    } else if (const ScriptedThread* t = find(self)) {
        line = t->name;
    } else {
        line = "thread@" + hex(self);
    }
    line += ": ";
    line += what;
    trace_.push_back(std::move(line));
}

std::vector<std::string> ScriptedGame::trace() const {
    std::lock_guard lock(trace_mutex_);
    return trace_;
}

// Waits for finish(), not for the boot code to return. The lambda holds boot by reference, which
// works because this method either joins the thread or aborts the process. The boot code must
// therefore return by itself, or the join blocks with no time limit.
void ScriptedGame::run(const GameFunction& boot, std::chrono::milliseconds timeout) {
    std::thread boot_thread([this, &boot] {
        kestrel::set_native_thread_name("Game Start Thread");
        kestrel::set_main_thread();
        xlate_context ctx = make_context();
        boot(rdram_, &ctx);
    });
    const bool finished =
        finished_.wait(std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    if (!finished) {
        std::fprintf(stderr, "scripted game: no finish within %lld ms; trace so far:\n",
                     static_cast<long long>(timeout.count()));
        // The trace is printed first because fail() aborts, and it shows how far each thread came.
        for (const std::string& line : trace()) {
            std::fprintf(stderr, "  %s\n", line.c_str());
        }
        fail("scenario did not finish");
    }
    boot_thread.join();
}

void ScriptedGame::finish() {
    kestrel::UltraThreadContext* self = kestrel::this_thread_context();
    if (self == nullptr) {
        fail("finish() outside a game thread");
    }
    // From here run() can return while this thread still exists, so the test can inspect the trace
    // before the destructor ends the thread.
    finished_.signal();
    // Keeps the CPU: nothing else runs until the game is destroyed, which
    // takes the record away and wakes this thread into thread_terminated.
    for (;;) {
        kestrel::wait_for_resumed(rdram_, self);
    }
}

// Waits until at most count threads are left. The count is checked before the clock, so a timeout
// of 0 still tests it once.
bool ScriptedGame::wait_for_live_threads(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (kestrel::live_game_threads() > count) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace xlate::test
