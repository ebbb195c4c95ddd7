// Recording stand-ins for the audio library at its addresses (the
// kAudio*, kMusic*, kSound* and kCompactSequenceSetUp routines of
// game/engine/addresses.h), for tests of the game code that calls it. Every
// call is noted with its arguments. The heap and list routines work as the
// library's do, over RDRAM; the library's set-up asks the synthesizer config's
// read-callback factory for its sample reads; the audio frame makes the sample
// reads a test scripts through that callback and writes the command count the
// test chose; every other routine returns the v0 the test set (0 by default).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "xlate/xlate_context.h"

namespace brx::test {

struct AudioLibraryCall {
    uint32_t address = 0;
    uint32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    uint32_t stack0 = 0; // the fifth argument, the caller's word at sp + 0x10
    float f12 = 0.0f, f14 = 0.0f;
};

// A sample read the audio frame makes through the read callback.
struct SampleRead {
    uint32_t rom = 0;
    uint32_t length = 0;
};

class AudioLibraryFakes {
public:
    // Where the set-up keeps the words it hands the factory, one per loader.
    static constexpr uint32_t kLoaderWords = 0x80780000;

    // Maps the fakes at the library's addresses (replacing whatever was
    // there) and makes this the instance they report to; one at a time.
    AudioLibraryFakes();
    ~AudioLibraryFakes();
    AudioLibraryFakes(const AudioLibraryFakes&) = delete;
    AudioLibraryFakes& operator=(const AudioLibraryFakes&) = delete;

    std::vector<AudioLibraryCall> calls() const;
    std::vector<AudioLibraryCall> calls_to(uint32_t address) const;
    // The addresses called, in order.
    std::vector<uint32_t> order() const;
    void clear_calls();

    // v0 of a routine without behaviour of its own.
    void set_result(uint32_t address, uint32_t v0);
    // Runs after the call is noted and the fake has done its part; it may
    // change v0.
    void on_call(uint32_t address, std::function<void(uint8_t* rdram, xlate_context* ctx)> hook);

    // How many sample loaders the synthesizer's creation sets up (1 unless set).
    void set_loaders(uint32_t count);
    // The read callback the factory returned (0 before the set-up).
    uint32_t read_callback() const;

    // What the following audio frames do: the sample reads, then the command
    // count; the list's end is list + 8 x commands.
    void set_frame(uint32_t commands, std::vector<SampleRead> reads = {});
    // What the read callback returned, for every read of every frame so far.
    std::vector<uint32_t> sample_addresses() const;

    // The dispatch of every fake.
    void handle(uint32_t address, uint8_t* rdram, xlate_context* ctx);

private:
    mutable std::mutex mutex_;
    std::vector<AudioLibraryCall> calls_;
    std::map<uint32_t, uint32_t> results_;
    std::map<uint32_t, std::function<void(uint8_t*, xlate_context*)>> hooks_;
    uint32_t loaders_ = 1;
    uint32_t read_callback_ = 0;
    uint32_t frame_commands_ = 0;
    std::vector<SampleRead> frame_reads_;
    std::vector<uint32_t> sample_addresses_;
};

} // namespace brx::test
