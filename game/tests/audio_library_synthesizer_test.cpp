// The synthesizer's creation from a config, the library's open and close,
// the pools of voices and parameter updates, and the two conversions of
// microseconds to samples against a C reference run as MIPS code.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "audio_library_routines.h"
#include "audio_library_scene.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/engine/audio_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::test {
namespace {

using namespace brx::audiolib;
using namespace brx::engine;
using xlate::read;
using xlate::test::call;
using xlate::test::regs;

// The heap as the creation must leave it: blocks in allocation order, each
// rounded up to 16 bytes.
struct ExpectedHeap {
    // Every expected address depends on all the blocks taken before it, so the take calls must
    // stay in the creation's order.
    uint32_t next = kAudioHeapArea;
    uint32_t take(uint32_t bytes) {
        const uint32_t block = next;
        // The sum is rounded up by adding 15 and clearing the low four bits: 144 bytes stay 144,
        // while 20 would become 32.
        next += (bytes + 15) & ~15u;
        return block;
    }
};

// Replays the allocations on a model heap, then compares the addresses it gives with the pointers
// in the built records. A block of another size, or one taken out of order, shifts the addresses
// after it and shows up in the first record behind it.
TEST(Synthesizer, CreationPutsEveryRecordWhereTheAllocationOrderImplies) {
    SynthScene scene;
    const auto& ram = scene.ram;
    const uint32_t synth = kAudioGlobals;
    const uint32_t voices = 36;
    ASSERT_EQ(ram.u32(kSynthesizerWord), synth);

    ExpectedHeap heap;
    const uint32_t output = heap.take(OutputDriver::size);
    const uint32_t aux = heap.take(AuxBus::size);
    const uint32_t aux_slots = heap.take(4 * voices);
    const uint32_t main = heap.take(MixBus::size);
    const uint32_t main_slots = heap.take(4 * voices);
    const uint32_t voice_array = heap.take(PhysicalVoice::size * voices);
    std::vector<uint32_t> voice_states;
    // Each voice takes 32 + 32 + 32 + 80 = 176 bytes, already a multiple of 16, so the 36 voices
    // use 6,336 bytes without padding. The four blocks are taken voice by voice, not kind by kind.
    for (uint32_t i = 0; i < voices; i++) {
        voice_states.push_back(heap.take(32)); // loader: decoder state
        heap.take(32);                         // loader: loop state
        heap.take(32);                         // resampler state
        heap.take(80);                         // mixer state
    }
    const uint32_t updates = heap.take(ParamUpdate::size * 128);

    EXPECT_EQ(read(ram, synth, Synthesizer::output), output);
    EXPECT_EQ(read(ram, synth, Synthesizer::aux_buses), aux);
    EXPECT_EQ(read(ram, synth, Synthesizer::main_bus), main);
    EXPECT_EQ(read(ram, aux, MixBus::sources), aux_slots);
    EXPECT_EQ(read(ram, main, MixBus::sources), main_slots);
    // An equal end address means that no block was taken beyond those modelled, not even after the
    // parameter updates.
    EXPECT_EQ(read(ram, kAudioHeap, AudioHeap::current), heap.next) << "nothing more taken";
    EXPECT_EQ(read(ram, synth, Synthesizer::heap), kAudioHeap);
    EXPECT_EQ(read(ram, synth, Synthesizer::voice_count), 36);
    EXPECT_EQ(read(ram, synth, Synthesizer::aux_bus_count), 1);
    EXPECT_EQ(read(ram, synth, Synthesizer::output_rate), 22050);
    EXPECT_EQ(read(ram, synth, Synthesizer::chunk_samples), 160);
    EXPECT_EQ(read(ram, synth, Synthesizer::read_factory), kDmaMaker);
    EXPECT_EQ(read(ram, synth, Synthesizer::clients), 0u);
    EXPECT_EQ(read(ram, synth, Synthesizer::sample_count), 0);

    // The chain: output <- main bus <- aux bus (effect type 0) <- the mixers.
    EXPECT_EQ(read(ram, output, DriverNode::kind), DriverKind::output);
    EXPECT_EQ(read(ram, output, DriverNode::source), main);
    EXPECT_EQ(read(ram, output, OutputDriver::first), 1);
    EXPECT_EQ(read(ram, main, DriverNode::kind), DriverKind::main_bus);
    // The main bus has room for 36 sources although only the aux bus is linked to it; the voices'
    // mixers are sources of the aux bus.
    EXPECT_EQ(read(ram, main, MixBus::source_count), 1);
    EXPECT_EQ(read(ram, main, MixBus::source_limit), 36);
    EXPECT_EQ(ram.u32(main_slots), aux);
    EXPECT_EQ(read(ram, aux, DriverNode::kind), DriverKind::aux_bus);
    EXPECT_EQ(read(ram, aux, MixBus::source_count), 36);
    for (uint32_t i = 0; i < voices; i++) {
        SCOPED_TRACE(testing::Message() << "voice " << i);
        const uint32_t v = voice_array + PhysicalVoice::size * i;
        const uint32_t loader = PhysicalVoice::loader.at(v);
        const uint32_t resampler = PhysicalVoice::resampler.at(v);
        const uint32_t mixer = PhysicalVoice::mixer.at(v);
        EXPECT_EQ(ram.u32(aux_slots + 4 * i), mixer) << "the aux bus's sources in voice order";
        EXPECT_EQ(read(ram, v, PhysicalVoice::knob), mixer);
        EXPECT_EQ(read(ram, v, PhysicalVoice::owner), 0u);
        EXPECT_EQ(read(ram, mixer, DriverNode::source), resampler);
        EXPECT_EQ(read(ram, resampler, DriverNode::source), loader);
        // The sample loader is the far end of the chain and pulls from no other driver, so its
        // source stays 0.
        EXPECT_EQ(read(ram, loader, DriverNode::source), 0u);
        EXPECT_EQ(read(ram, loader, DriverNode::kind), DriverKind::sample_loader);
        EXPECT_EQ(read(ram, resampler, DriverNode::kind), DriverKind::resampler);
        EXPECT_EQ(read(ram, mixer, DriverNode::kind), DriverKind::envelope_mixer);
        EXPECT_EQ(read(ram, mixer, DriverNode::pull), kMixerPull);
    }
    (void)voice_states;

    // Free voices in reverse array order; the lame and allocated lists empty.
    std::vector<uint32_t> reversed;
    // The index is unsigned, so it is tested before it is decremented: the body sees 35 down to 0
    // and the loop ends without wrapping into it.
    for (uint32_t i = voices; i-- > 0;) {
        reversed.push_back(voice_array + PhysicalVoice::size * i);
    }
    EXPECT_EQ(scene.voices_on(Synthesizer::free_voices.at(synth)), reversed);
    EXPECT_TRUE(scene.voices_on(Synthesizer::lame_voices.at(synth)).empty());
    EXPECT_TRUE(scene.voices_on(Synthesizer::allocated_voices.at(synth)).empty());

    // Parameter updates: the last record first, down to the first.
    uint32_t update = read(ram, synth, Synthesizer::free_updates);
    // Following the links for 128 records and then finding 0 shows both that the pool is complete
    // and that it ends there.
    for (uint32_t i = 128; i-- > 0;) {
        ASSERT_EQ(update, updates + ParamUpdate::size * i);
        update = read(ram, update, ParamUpdate::next);
    }
    EXPECT_EQ(update, 0u);
}

// An effect type other than 0 builds the effects unit inside the aux bus:
// the game's type 1 with a list of one section at its preset's address.
TEST(Synthesizer, AnEffectTypeBuildsTheEffectsUnitInsteadOfLinkingTheAuxBus) {
    // The list's first two words are the ones checked below: 1 section and a length of 800.
    SynthScene scene({.voices = 2, .effect_type = 1, .effect_list = {1, 800, 0, 320, 0x2000, 0, 0x7000, 0, 0, 0}});
    const uint32_t main = read(scene.ram, kAudioGlobals, Synthesizer::main_bus);
    const uint32_t aux = read(scene.ram, kAudioGlobals, Synthesizer::aux_buses);
    const uint32_t unit = AuxBus::effect_unit.at(aux);
    EXPECT_EQ(read(scene.ram, main, MixBus::source_count), 1);
    // The chain becomes output, main bus, effects unit, aux bus. The unit is a part of the aux bus
    // record, so its address follows from aux, and the main bus still has a single source.
    EXPECT_EQ(scene.ram.u32(read(scene.ram, main, MixBus::sources)), unit) << "the unit in place of the aux bus";
    EXPECT_EQ(read(scene.ram, unit, DriverNode::source), aux);
    EXPECT_EQ(read(scene.ram, unit, DriverNode::kind), DriverKind::effect_unit);
    EXPECT_EQ(read(scene.ram, unit, EffectUnit::section_count), 1);
    EXPECT_EQ(read(scene.ram, unit, EffectUnit::length), 800u);
    EXPECT_EQ(read(scene.ram, read(scene.ram, kAudioGlobals, Synthesizer::output), DriverNode::source), main);
}

TEST(Synthesizer, ASecondOpenKeepsTheFirstAndCloseClearsTheWord) {
    SynthScene scene;
    constexpr uint32_t kOther = 0x80250000;
    const uint32_t heap_after = read(scene.ram, kAudioHeap, AudioHeap::current);
    // The synthesizer word is already set, so this open must do nothing. The heap position is
    // compared as well as the word because a build could take memory without replacing the
    // pointer.
    call(func_80013F8C, scene.ram, scene.ctx, regs(kOther, kSynthConfig));
    EXPECT_EQ(scene.ram.u32(kSynthesizerWord), kAudioGlobals);
    EXPECT_EQ(read(scene.ram, kAudioHeap, AudioHeap::current), heap_after) << "nothing built";
    EXPECT_EQ(read(scene.ram, kOther, Synthesizer::chunk_samples), 0);

    // The client gives the close something to clear; without one the client list would be empty
    // before and after.
    scene.add_client(0, 0, [](uint32_t) { return 1; });
    call(func_80013F54, scene.ram, scene.ctx, regs(kAudioGlobals));
    EXPECT_EQ(scene.ram.u32(kSynthesizerWord), 0u);
    EXPECT_EQ(read(scene.ram, kAudioGlobals, Synthesizer::clients), 0u);
    // Closed, a second close changes nothing; an open builds again.
    call(func_80013F54, scene.ram, scene.ctx, regs(kAudioGlobals));
    // With the word back at 0 the same call now builds at kOther. The chunk size of 160, which was
    // 0 after the refused open, shows that the record was filled.
    call(func_80013F8C, scene.ram, scene.ctx, regs(kOther, kSynthConfig));
    EXPECT_EQ(scene.ram.u32(kSynthesizerWord), kOther);
    EXPECT_EQ(read(scene.ram, kOther, Synthesizer::chunk_samples), 160);
}

TEST(Synthesizer, ParameterUpdatesComeFromTheFrontAndGoBackThere) {
    SynthScene scene({.updates = 2});
    const uint32_t first = call(func_80016D10, scene.ram, scene.ctx, regs()).v0_u32();
    const uint32_t second = call(func_80016D10, scene.ram, scene.ctx, regs()).v0_u32();
    // The pool holds records 0 and 1 with the last in front, so the first call gives record 1 and
    // the second gives record 0, one record size lower.
    EXPECT_EQ(second + ParamUpdate::size, first) << "the last record first";
    // Record 1 was linked to record 0 while both were free, so a 0 here shows that taking an
    // update clears its link.
    EXPECT_EQ(read(scene.ram, first, ParamUpdate::next), 0u);
    EXPECT_EQ(call(func_80016D10, scene.ram, scene.ctx, regs()).v0_u32(), 0u) << "an empty pool";
    call(func_80016CF8, scene.ram, scene.ctx, regs(first));
    EXPECT_EQ(call(func_80016D10, scene.ram, scene.ctx, regs()).v0_u32(), first);
}

TEST(Synthesizer, AVoiceGivenUpWaitsOnTheLameListUntilCollected) {
    SynthScene scene({.voices = 3});
    const uint32_t synth = scene.synth();
    const uint32_t free_head = Synthesizer::free_voices.at(synth);
    const uint32_t lame_head = Synthesizer::lame_voices.at(synth);
    // A copy of the order before any change; the later lists are written in terms of its elements.
    const std::vector<uint32_t> free = scene.voices_on(free_head);
    ASSERT_EQ(free.size(), 3u);
    call(func_80016C60, scene.ram, scene.ctx, regs(synth, free[1]));
    call(func_80016C60, scene.ram, scene.ctx, regs(synth, free[2]));
    // Voices go on the front of the lame list, so the one given up last comes first.
    EXPECT_EQ(scene.voices_on(lame_head), (std::vector<uint32_t>{free[2], free[1]}));
    EXPECT_EQ(scene.voices_on(free_head), (std::vector<uint32_t>{free[0]}));
    call(func_80016C98, scene.ram, scene.ctx, regs(synth));
    EXPECT_TRUE(scene.voices_on(lame_head).empty());
    // Collecting takes the lame voices from the front and puts each on the front of the free list,
    // which reverses them again: free[2] moves first, then free[1] lands before it, with free[0]
    // left behind both.
    EXPECT_EQ(scene.voices_on(free_head), (std::vector<uint32_t>{free[1], free[2], free[0]}));
}

TEST(SynthesizerDeathTest, AHeapTooSmallForTheVoicesEndsTheCreationNamingIt) {
    // The creation ends the process, so it runs in a child process and the other tests go on. The
    // block named is the voice array, 2000 voices of 220 bytes; the two source arrays of 8,000
    // bytes before it still fit.
    EXPECT_EXIT({ SynthScene scene({.voices = 2000}); }, testing::ExitedWithCode(1),
                "func_80016FE0: the heap has no block of 440000 bytes");
}

TEST(SynthesizerVoiceCall, PriorityIsTheHalfwordOfTheVoice) {
    xlate::test::Rdram ram;
    constexpr uint32_t kVoice = 0x80200000;
    // Only the low half of the argument, 0x5678, is kept. The fields checked after it stay 0,
    // which a store wider than a halfword could disturb.
    call(func_80026360, ram, regs(kAudioGlobals, kVoice, 0x12345678));
    EXPECT_EQ(read(ram, kVoice, SynthVoice::priority), 0x5678);
    EXPECT_EQ(read(ram, kVoice, SynthVoice::state), 0);
    EXPECT_EQ(read(ram, kVoice, SynthVoice::effect_bus), 0);
}

// ---- Microseconds to samples against the reference ---------------------------------

struct Conversion {
    int32_t rate;
    int32_t microseconds;
};

// Gives 9 rates times 14 fixed times, 126 pairs, and 3,000 random ones. Among the fixed times,
// 22675 and 45351 at 22,050 Hz come to 499.98 and 999.99 samples, which shows whether a result is
// cut or rounded.
std::vector<Conversion> conversion_cases() {
    std::vector<Conversion> cases;
    const int32_t rates[] = {22050, 44100, 32000, 8000, 11025, 48000, 1, 0, -22050};
    const int32_t fixed[] = {0,        1,     15, 16,      16000, 22675, -16000, 1000000, 0x7FFFFFFF, -0x7FFFFFFF - 1,
                             12345678, 45351, -1, 99999999};
    for (const int32_t r : rates) {
        for (const int32_t us : fixed) {
            cases.push_back({r, us});
        }
    }
    // The seed is fixed, so each run tests the same pairs and a failing one can be found again.
    std::mt19937 random(0x80016C08u);
    for (int i = 0; i < 3000; i++) {
        const int32_t rate = static_cast<int32_t>(random() % 96000);
        // Mostly the players' range, some of the whole s32 range.
        const int32_t us =
            i % 4 == 0 ? static_cast<int32_t>(random()) : static_cast<int32_t>(random() % 4000000) - 1000000;
        cases.push_back({rate, us});
    }
    return cases;
}

// The frame's conversion as a client sees it: a client due one sample
// before the count runs once in an empty frame and moves by what its
// microseconds convert to (a later call, if the move left it due, moves it
// on far enough that the pass ends).
int32_t frame_conversion(SynthScene& scene, uint32_t client, int32_t microseconds, int32_t& calls) {
    constexpr int32_t kStart = 1000;
    // The client's time of 1000 is one below the count of 1001. Any move of at least one sample
    // ends its turn, while 0 or a negative move leaves it due and brings a second call.
    xlate::write(scene.ram, scene.synth(), Synthesizer::sample_count, kStart + 1);
    xlate::write(scene.ram, client, SynthClient::sample_time, kStart);
    calls = 0;
    int32_t moved_to = 0;
    scene.add_client(0, kStart, [&](uint32_t c) {
        if (calls++ == 0) {
            return microseconds;
        }
        // The counter was raised by the test above, so 2 means the second call. The client's time
        // still holds the first move alone at this point, before this call's return value is
        // added.
        if (calls == 2) {
            moved_to = xlate::read(scene.ram, c, SynthClient::sample_time);
        }
        return 2000000000;
    });
    // The same client is added again for each case. Clearing its link makes it the last in the
    // list, so it cannot be left pointing at itself.
    xlate::write(scene.ram, client, SynthClient::next, 0);
    scene.frame(0x80300000, 0, 0);
    // With a single call the move was large enough to end the pass, and the client's time can be
    // read afterwards.
    if (calls == 1) {
        moved_to = xlate::read(scene.ram, client, SynthClient::sample_time);
    }
    // The subtraction is done unsigned so that it wraps instead of overflowing when the moved time
    // is far below zero.
    return static_cast<int32_t>(static_cast<uint32_t>(moved_to) - kStart);
}

TEST(SynthesizerConversions, BothAgreeWithTheReferenceBitForBit) {
    const std::vector<Conversion> cases = conversion_cases();
    // The two constants are close but different, so a routine that read the other's constant would
    // disagree with the reference on the larger times.
    SynthScene scene({.frame_per_second = 1000000.0, .voice_per_second = 999983.0});
    // The reference takes the two constants, then a rate and a time for each case. It returns two
    // words a case: the frame's conversion at 2i and the voice side's at 2i + 1.
    std::vector<uint32_t> input;
    xlate::test::append_double(input, 1000000.0);
    xlate::test::append_double(input, 999983.0);
    for (const Conversion& c : cases) {
        input.push_back(static_cast<uint32_t>(c.rate));
        input.push_back(static_cast<uint32_t>(c.microseconds));
    }
    const std::vector<uint32_t> expected = xlate::test::run_mips_reference("audio_samples", input);
    ASSERT_EQ(expected.size(), 2 * cases.size());

    const uint32_t client = SynthScene::kClients;
    int checked_frames = 0;
    for (std::size_t i = 0; i < cases.size(); i++) {
        const Conversion& c = cases[i];
        SCOPED_TRACE(testing::Message() << "rate " << c.rate << ", " << c.microseconds << " us");
        xlate::write(scene.ram, scene.synth(), Synthesizer::output_rate, c.rate);
        EXPECT_EQ(call(func_80016C08, scene.ram, scene.ctx, regs(scene.synth(), static_cast<uint32_t>(c.microseconds)))
                      .v0_u32(),
                  expected[2 * i + 1]);
        // The frame runs its clients only while they stay within reach.
        const auto frame_expected = static_cast<int32_t>(expected[2 * i]);
        // A rate of 0 would convert any time to 0 samples, so the client would stay due and the
        // pass would not end. The limit of ten million keeps the moved time well inside the s32
        // range.
        if (c.rate > 0 && frame_expected > -10000000 && frame_expected < 10000000) {
            int32_t calls = 0;
            EXPECT_EQ(frame_conversion(scene, client, c.microseconds, calls), frame_expected);
            checked_frames++;
        }
        // Stops at the first failing pair; a wrong conversion would otherwise repeat its message
        // for thousands of cases.
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    // Guards the filter above: if it began to skip most of the 3,126 pairs, the frame's conversion
    // would go untested without a failure.
    EXPECT_GT(checked_frames, 2000);
}

TEST(SynthesizerConversions, EachRoutineReadsItsOwnConstant) {
    // Equal products, different constants: the results tell which was read.
    SynthScene scene({.frame_per_second = 1000000.0, .voice_per_second = 500000.0});
    // 22050 * 1000000 / 500000 is 44100, and 2756 * 16 is 44096. With the frame's constant the
    // result would be 22048 instead.
    EXPECT_EQ(call(func_80016C08, scene.ram, scene.ctx, regs(scene.synth(), 1000000)).v0_u32(), 44096u)
        << "44100 samples cut to a multiple of 16";
    int32_t calls = 0;
    // The frame's conversion is not cut to a multiple of 16, so 22050 comes back whole; the voice
    // constant would have given 44100.
    EXPECT_EQ(frame_conversion(scene, SynthScene::kClients, 1000000, calls), 22050);
}

} // namespace
} // namespace brx::test
