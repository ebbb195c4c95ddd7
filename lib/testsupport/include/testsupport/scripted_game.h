// A scripted test "game" under the real OS layer: translated-style functions
// registered at N64 addresses run as game threads on their own host threads,
// create and start threads, send and receive, and note what they do. The
// notes, in the order they were made, are the run trace of a scenario.
//
// A scenario: declare threads and queues, then run() a boot function on a
// host thread that stands for the Game Start Thread (it creates and starts
// the first thread and returns; its last OS call should be osStartThread, as
// the started thread runs beside it). Some game thread ends the scenario with
// finish(). Destroying the game ends every game thread it left behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "testsupport/rdram_fixture.h"
#include "xlate/xlate_context.h"

namespace xlate::test {

using GameFunction = std::function<void(uint8_t* rdram, xlate_context* ctx)>;

// A game thread of a scenario; record and stack live in the scenario's RDRAM.
struct ScriptedThread {
    std::string name;
    uint32_t record = 0; // OSThread
    int32_t id = 0;
    int32_t priority = 0;
    uint32_t entry = 0; // where its function is registered
    uint32_t stack = 0; // stack top handed to osCreateThread
};

class ScriptedGame {
public:
    // Functions a game can register (thread bodies included).
    static constexpr std::size_t kMaxFunctions = 32;

    // One game at a time. Starts the thread cleaner if it is not running.
    explicit ScriptedGame(Rdram& rdram);
    // Takes every game thread still alive away from its host thread (they end
    // through thread_terminated) and waits until the cleaner has freed them.
    ~ScriptedGame();
    ScriptedGame(const ScriptedGame&) = delete;
    ScriptedGame& operator=(const ScriptedGame&) = delete;

    uint8_t* rdram() const { return rdram_; }

    // Registers a translated-style function at a fresh N64 address.
    uint32_t function(GameFunction fn);
    // Declares a game thread; nothing is created yet.
    const ScriptedThread& thread(std::string name, int32_t id, int32_t priority, GameFunction body);
    // osCreateThread for a declared thread; from boot or game code.
    void create(const ScriptedThread& t, uint32_t arg = 0);
    // create, then osStartThread.
    void start(const ScriptedThread& t, uint32_t arg = 0);
    // An OSMesgQueue with room for `capacity` messages, made by osCreateMesgQueue.
    uint32_t queue(uint32_t capacity);
    // One zeroed RDRAM word, for received messages.
    uint32_t word();

    // Appends "<thread name>: <what>" to the trace ("boot" off game threads).
    void note(std::string_view what);
    std::vector<std::string> trace() const;

    // Runs boot and returns once a game thread has called finish(). A
    // scenario that does not finish in time ends the test binary with its
    // trace so far.
    void run(const GameFunction& boot, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // From game code: the scenario is over. The calling thread keeps the CPU
    // and stops here; it ends when the game is destroyed.
    [[noreturn]] void finish();

    // Waits until no more than `count` game threads are alive (not yet freed
    // by the cleaner); false after the time-out.
    static bool wait_for_live_threads(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    uint32_t allocate(uint32_t size, uint32_t align);
    const ScriptedThread* find(uint32_t record) const;

    uint8_t* rdram_;
    uint32_t next_free_;
    std::size_t functions_ = 0;
    std::deque<ScriptedThread> threads_;
    mutable std::mutex trace_mutex_;
    std::vector<std::string> trace_;
    moodycamel::LightweightSemaphore finished_;
};

} // namespace xlate::test
