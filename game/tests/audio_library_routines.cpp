/*
 * Holds a compile-time table that pairs the audio library's addresses with the translated
 * functions that implement them, and registers the pairs with the overlay lookup. After that, a
 * call made through an address held in a register or in RDRAM, such as a driver's handler, finds
 * its function. A small DMA maker is registered beside them for set-ups that need one but play no
 * samples. The table is constant, so the state that changes is the overlay lookup, which outlives
 * the test that filled it.
 */
#include "audio_library_routines.h"

#include "game/audio_library/bank_records.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/effects_unit.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/sound_player.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/voice_drivers.h"
#include "game/audio_library/voices.h"
#include "game/calling.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

namespace brx::test {

namespace {

// Follows the console's calling convention: the first argument is the address of a word that
// receives the state, and the result goes back in r2, the v0 register, in the register form
// n64_reg gives an address. The argument has to be a writable RDRAM address, since the word is
// stored without a check.
void dma_maker(uint8_t* rdram, xlate_context* ctx) {
    xlate::wr_u32(rdram, arg(ctx, 0), 0x5A5A0000);
    ctx->r2 = xlate::n64_reg(kDmaFunction);
}

// One table row: the address the console's code uses for a routine, and the host function to run
// when that address is called.
struct Routine {
    uint32_t address;
    xlate_func_t* function;
};

// Builds the address and the function name from the same hex digits, so the two cannot drift
// apart: ROUTINE(80014124) gives the pair 0x80014124 and func_80014124. The digits are written
// without 0x, and their letters must have the case used in the function's name, because they are
// pasted as text. The function must be declared by one of the headers above.
#define ROUTINE(address)                                                                                               \
    Routine {                                                                                                          \
        0x##address, func_##address                                                                                    \
    }
// Named by function, so each group's object is linked into the test.
constexpr Routine kLibraryRoutines[] = {
    // bank files and the song table
    ROUTINE(80014124),
    ROUTINE(80014030),
    ROUTINE(80014228),
    // heap and lists
    ROUTINE(80013D60),
    ROUTINE(80013FC0),
    ROUTINE(80013F00),
    ROUTINE(80013F30),
    ROUTINE(80014020),
    // event queues
    ROUTINE(8002096C),
    ROUTINE(800207BC),
    ROUTINE(800208E0),
    ROUTINE(800206A0),
    ROUTINE(8002074C),
    ROUTINE(80026370),
    // synthesizer and frame
    ROUTINE(80013F8C),
    ROUTINE(80013F54),
    ROUTINE(80016FE0),
    ROUTINE(80016D48),
    ROUTINE(80016C08),
    ROUTINE(80016D10),
    ROUTINE(80016CF8),
    ROUTINE(80016C60),
    ROUTINE(80016C98),
    ROUTINE(80016C00),
    ROUTINE(80016D40),
    // drivers
    ROUTINE(800263F0),
    ROUTINE(800211F0),
    ROUTINE(80021234),
    ROUTINE(80021288),
    ROUTINE(80023774),
    ROUTINE(80023740),
    ROUTINE(80021A60),
    ROUTINE(80021A30),
    ROUTINE(80023660),
    ROUTINE(80023630),
    ROUTINE(80026360),
    // sample loader, resampler, envelope mixer
    ROUTINE(80021364),
    ROUTINE(80021B80),
    ROUTINE(80021D54),
    ROUTINE(8002222C),
    ROUTINE(80022100),
    ROUTINE(800212DC),
    ROUTINE(800226D0),
    ROUTINE(800227BC),
    ROUTINE(8002140C),
    ROUTINE(80022AE4),
    ROUTINE(800230DC),
    ROUTINE(80022D94),
    ROUTINE(80022BC4),
    ROUTINE(8002302C),
    ROUTINE(800229F8),
    ROUTINE(800229D0),
    // voices
    ROUTINE(800209E0),
    ROUTINE(8001ED50),
    ROUTINE(80020C90),
    ROUTINE(80020D78),
    ROUTINE(80020AB0),
    ROUTINE(80021130),
    ROUTINE(80020F10),
    ROUTINE(80020A30),
    ROUTINE(80020B60),
    ROUTINE(80020C00),
    ROUTINE(80021000),
    ROUTINE(80021090),
    ROUTINE(80020EC0),
    ROUTINE(800211C0),
    // effects unit
    ROUTINE(80021990),
    ROUTINE(80021550),
    ROUTINE(800214B0),
    ROUTINE(80026D04),
    ROUTINE(80026AA8),
    ROUTINE(80026410),
    ROUTINE(80026570),
    ROUTINE(800266F8),
    ROUTINE(80026884),
    ROUTINE(80026D1C),
    // compact sequence reader
    ROUTINE(80015A3C),
    ROUTINE(80015E2C),
    ROUTINE(80015744),
    ROUTINE(80015620),
    ROUTINE(800156E4),
    ROUTINE(800154E0),
    ROUTINE(80015580),
    ROUTINE(80015B50),
    ROUTINE(80015CBC),
    ROUTINE(80015CC4),
    ROUTINE(80015DC0),
    // channels and voice states
    ROUTINE(8001ED60),
    ROUTINE(8001EDB4),
    ROUTINE(8001EE34),
    ROUTINE(800204A4),
    ROUTINE(8001EEE8),
    ROUTINE(8001EEF0),
    ROUTINE(8001EF14),
    ROUTINE(8001F334),
    ROUTINE(8001EF9C),
    ROUTINE(8001F0C8),
    ROUTINE(8001F170),
    ROUTINE(8001F37C),
    ROUTINE(8001F3F0),
    ROUTINE(8001F460),
    ROUTINE(800203A0),
    // sequence player and its MIDI messages
    ROUTINE(80015330),
    ROUTINE(800154A0),
    ROUTINE(80015FA0),
    ROUTINE(80015FE0),
    ROUTINE(80016020),
    ROUTINE(80016050),
    ROUTINE(80016010),
    ROUTINE(80014D1C),
    ROUTINE(80014270),
    ROUTINE(800142E0),
    ROUTINE(8001431C),
    ROUTINE(800144EC),
    // sound player
    ROUTINE(80016664),
    ROUTINE(80016880),
    ROUTINE(80016830),
    ROUTINE(800167A0),
    ROUTINE(800167C0),
    ROUTINE(80016920),
    ROUTINE(80016AD0),
    ROUTINE(800167E0),
    ROUTINE(80016A10),
    ROUTINE(80016A70),
    ROUTINE(800169B0),
    ROUTINE(80016950),
    ROUTINE(8001611C),
    ROUTINE(80016090),
    // MIDI-file reader
    ROUTINE(80026288),
    ROUTINE(80025DD4),
    ROUTINE(800261B0),
    ROUTINE(80025D88),
    ROUTINE(80026208),
    ROUTINE(80026258),
    ROUTINE(80025D40),
    ROUTINE(80025D5C),
    ROUTINE(80025D78),
    ROUTINE(80025F58),
    ROUTINE(8002615C),
    ROUTINE(80026078),
    ROUTINE(80025D80),
    // MIDI-file player
    ROUTINE(80020514),
    ROUTINE(8001FD7C),
    ROUTINE(8001F55C),
    ROUTINE(8001F1E0),
    ROUTINE(8001F2BC),
};
#undef ROUTINE

} // namespace

// Registers the table row by row, so a routine that the library reaches by address needs a row of
// its own before a test can run it. The rows have distinct addresses, so their order does not
// matter. Calling this again registers the same pairs, which is what happens when several scenes
// are built in one run.
void install_audio_library() {
    for (const Routine& r : kLibraryRoutines) {
        xlate::overlays::add_loaded_function(r.address, r.function);
    }
    // The maker's address lies far above the table's, which run from 0x80013D60 to 0x80026D1C, so
    // it cannot displace a library routine.
    xlate::overlays::add_loaded_function(kDmaMaker, dma_maker);
}

} // namespace brx::test
