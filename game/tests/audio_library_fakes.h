// Recording stand-ins for the audio library routines the game's engine
// calls, for tests of the game code that calls them. The test binary links
// every call of one of them from another object file to a wrapper (GNU ld's
// --wrap, set up from the list below in game/CMakeLists.txt) that hands it
// to the fakes while an AudioLibraryFakes lives, and to the library's own
// routine otherwise. Every call is noted with its arguments. The heap and
// list routines work as the library's do, over RDRAM; the library's set-up
// asks the synthesizer config's read-callback factory for its sample reads;
// the audio frame makes the sample reads a test scripts through that
// callback and writes the command count the test chose; every other routine
// returns the v0 the test set (0 by default).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "xlate/xlate_context.h"

// X(address, name), one routine a line (the build reads the lines).
#define BRX_FAKED_AUDIO_ROUTINES(X)                                                                                    \
    X(80013D60, kAudioHeapInit)                                                                                        \
    X(80013FC0, kAudioHeapAlloc)                                                                                       \
    X(80013F00, kAudioListUnlink)                                                                                      \
    X(80013F30, kAudioListLink)                                                                                        \
    X(80013F8C, kAudioLibraryInit)                                                                                     \
    X(80014124, kAudioBankFileSetUp)                                                                                   \
    X(80014228, kAudioSongTableSetUp)                                                                                  \
    X(80015330, kMusicPlayerCreate)                                                                                    \
    X(800154A0, kMusicPlayerSetBank)                                                                                   \
    X(80015A3C, kCompactSequenceSetUp)                                                                                 \
    X(80015FA0, kMusicPlayerSetSequence)                                                                               \
    X(80015FE0, kMusicPlayerPlay)                                                                                      \
    X(80016010, kMusicPlayerState)                                                                                     \
    X(80016020, kMusicPlayerStop)                                                                                      \
    X(80016050, kMusicPlayerSetVolume)                                                                                 \
    X(80016664, kSoundPlayerCreate)                                                                                    \
    X(800167A0, kSoundPlayerSelect)                                                                                    \
    X(800167C0, kSoundPlayerState)                                                                                     \
    X(800167E0, kSoundPlayerStop)                                                                                      \
    X(80016830, kSoundPlayerDeallocate)                                                                                \
    X(80016880, kSoundPlayerAllocate)                                                                                  \
    X(80016920, kSoundPlayerSetPriority)                                                                               \
    X(80016950, kSoundPlayerSetEffectMix)                                                                              \
    X(800169B0, kSoundPlayerSetPitch)                                                                                  \
    X(80016A10, kSoundPlayerSetPan)                                                                                    \
    X(80016A70, kSoundPlayerSetVolume)                                                                                 \
    X(80016AD0, kSoundPlayerPlay)                                                                                      \
    X(80016D48, kAudioLibraryFrame)

namespace brx::test {

// The routines' addresses, which the fakes note calls under.
#define BRX_FAKED_ADDRESS(address, name) inline constexpr uint32_t name = 0x##address;
BRX_FAKED_AUDIO_ROUTINES(BRX_FAKED_ADDRESS)
#undef BRX_FAKED_ADDRESS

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

    // Makes this the instance the wrapped calls report to; one at a time.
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
