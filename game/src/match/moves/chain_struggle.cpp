// The chain struggle: the attacker (action 0x44) picks each exchange with a
// button and a direction and plays it on the victim (action 0x45), which can
// prepare a counter in the two frames before the hit. A counter on the last
// exchange turns the move around (actions 0x4C and 0x4D); on earlier ones it
// only turns the damage back on the attacker. The two sides talk through the
// victim's +0x350, and the attacker sets the victim's step. A chain started
// with a full meter runs nine exchanges in place of six, takes the stick as a
// press and its finishers 0x3A and 0xB7, and its victim's counters need a
// 25 % roll.
#include "game/match/moves/chain_struggle.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/chain_struggle_records.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/hit_damage.h"
#include "game/match/move_selection.h"
#include "game/match/moves/knock_out.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/outcomes.h"
#include "game/match/random.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using moves::clear_signal;
using moves::has_signal;
using moves::knock_down;
using moves::raise_signal;
using R = ParticipantRecord;

namespace {

// pressed_now() passes a fifth argument on the stack, so the attacker's handler opens a frame of
// this size of its own.
constexpr uint32_t kAttackerFrame = 0x20;
constexpr uint32_t kBodyPoints = 0xFFFFE;
constexpr float kBodyBoxShare = 2.0f;

constexpr int16_t kAttackerAction = 0x44;
constexpr int16_t kVictimAction = 0x45;
constexpr int16_t kFinisherEnd = 0x4A;
constexpr int16_t kFinishedVictim = 0x4B;
constexpr int16_t kTurnedAttacker = 0x4C;
constexpr int16_t kTurnedVictim = 0x4D;

constexpr int16_t kShortChain = 6;
constexpr int16_t kLongChain = 9;
// Both values feed func_800DA300, which stores ten for an exchange left unplayed but no less than
// thirty.
constexpr int16_t kLeastCarryOver = 30;
constexpr int16_t kCarryOverPerExchange = 10;
// The buffered press counts in the exchange's last four frames.
constexpr int32_t kBufferFrames = 4;
// The counter window: the two frames before the hit.
constexpr int32_t kCounterFrames = 2;
// In thousandths, so 250 is the 25 % roll.
constexpr uint32_t kCounterChance = 250;

constexpr uint16_t kCommands = 0xC000;
constexpr uint16_t kStrong = 0x8000;
constexpr uint16_t kWeak = 0x4000;
// The union of the four direction bits below, as kCommands is the union of kStrong and kWeak.
constexpr uint16_t kDirections = 0xF00;
constexpr uint16_t kUp = 0x800;
constexpr uint16_t kDown = 0x400;
constexpr uint16_t kLeft = 0x200;
constexpr uint16_t kRight = 0x100;
constexpr uint16_t kCounterKey = 0x10;
// Wider than kCounterKey: either command button and bit 0x20 count against a finisher too.
constexpr uint16_t kFinisherCounterKeys = 0xC030;
// The raw pad's button that counts as the counter key under the manual choice.
constexpr uint16_t kRawCounterButton = 0x2000;
// Bits 18 to 21 of the victim's B flags, dropped once as its finisher step begins.
constexpr uint32_t kFinisherClears = 0x3C0000;

// Moves of the attacker's own set.
constexpr int16_t kChainMoveIndexes[kChainMoves] = {0xBB, 0xBC, 0xBD};
constexpr int16_t kStickFinisher = 0x3A;
constexpr int16_t kBothFinisher = 0xB7;
constexpr int16_t kUpFinisher = 0x17;
constexpr int16_t kDownFinisher = 0x1C;
constexpr int16_t kStrongFinisher = 0x12;
// Each plain exchange is the base of a small run of moves. The next number is the victim's counter
// on an earlier exchange, and kLastVariant past the base is the last exchange's form: 0x26 is
// countered with 0x27 and becomes 0x28 as the last.
constexpr int16_t kPlainExchange = 0x21;
constexpr int16_t kUpExchange = 0x26;
constexpr int16_t kDownExchange = 0x2B;
constexpr int16_t kLeftExchange = 0x30;
constexpr int16_t kRightExchange = 0x35;
// The last exchange's variant of a move that can be countered.
constexpr int16_t kLastVariant = 2;

// The victim's +0x350, but bit 0x1, which the attacker keeps in its own.
enum class Signal : int16_t { buffered_press = 0x1, counter_prepared = 0x2, hit = 0x4, turned = 0x8 };

// The attacker's and the victim's steps the other side reads or sets.
constexpr int16_t kVictimKnockedDown = 3;
constexpr int16_t kVictimExchange = 4;
constexpr int16_t kVictimFinisher = 7;
// Step 2 starts the loop on both sides, so exchange() uses this for the attacker and func_800D941C
// for the victim.
constexpr int16_t kLoopStart = 2;
constexpr int16_t kChoose = 4;
constexpr int16_t kExchange = 5;
constexpr int16_t kFinisher = 6;

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t id, uint32_t mode) {
    play_animation(rdram, ctx, r, id, mode);
}
void restart(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t id, uint32_t mode) {
    call(func_800A1024, rdram, ctx, r, widened(id), mode);
}
// Reads the move that `r` has selected, so select() has to come first. With k 0 it gives the
// animation of the side that selected the move, with k 1 that of the other side: take_hit() plays
// step_animation(a, 1) on the victim, and exchange() plays step_animation(v, 1) on the attacker.
int16_t step_animation(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t k) {
    return static_cast<int16_t>(call(func_800A2400, rdram, ctx, r, k));
}
// `owner` is the index of the participant whose set `k` counts in, which need not be `r`: the
// victim's counters are taken from the attacker's set.
void select(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t owner, int32_t k) {
    call(func_800A63F8, rdram, ctx, r, owner, widened(k));
}

// `i` is the attacker's index for both columns; the victim's handler therefore passes its
// opponent's index, not its own.
int16_t chain_animation(const uint8_t* rdram, ChainMove m, bool attacker, uint32_t i) {
    const uint32_t table = kChainAnimations.at(static_cast<uint32_t>(m));
    return attacker ? xlate::read(rdram, table, ChainAnimations::attacker[i])
                    : xlate::read(rdram, table, ChainAnimations::victim[i]);
}

// Kept under the attacker's index. choose() lowers it before the exchange plays, so it holds what
// is left after the current one.
int16_t exchanges_left(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, kExchangesLeft.at(i), HalfEntry::value);
}
void set_exchanges_left(uint8_t* rdram, uint32_t i, int16_t n) {
    xlate::write(rdram, kExchangesLeft.at(i), HalfEntry::value, n);
}
void count_exchange(uint8_t* rdram, uint32_t i) {
    set_exchanges_left(rdram, i, static_cast<int16_t>(exchanges_left(rdram, i) - 1));
}

bool has_descriptor(const uint8_t* rdram, uint32_t r, ContactDescriptor bit) {
    return (xlate::read(rdram, r, R::contact_descriptor) & xlate::bits(bit)) != 0;
}
// This file adds descriptor bits but does not take them away, so a mark such as not_counterable
// still holds when the exchange ends and both sides test it.
void add_descriptor(uint8_t* rdram, uint32_t r, ContactDescriptor bit) {
    xlate::write(rdram, r, R::contact_descriptor, xlate::read(rdram, r, R::contact_descriptor) | xlate::bits(bit));
}

// The last exchange of a move that can be countered: a counter turns it.
bool last_counterable(const uint8_t* rdram, uint32_t attacker) {
    // Zero is already reached while the last exchange plays: a chain of six shows 5 during its
    // first exchange and 0 during its sixth.
    return exchanges_left(rdram, index_of(rdram, attacker)) == 0 &&
           !has_descriptor(rdram, attacker, ContactDescriptor::not_counterable);
}

int32_t frame_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::frame);
}
// The hit frame: the last frame of the active window of the playing animation.
int32_t hit_frame(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, R::play.at(r), engine::AnimPlayRecord::timing[engine::AnimPlayRecord::marked_frame]);
}
int32_t frame_count(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, R::play.at(r), engine::AnimPlayRecord::frame_count);
}

// The press test on the current participant's command bits; a counted
// press leaves its command and directions in the direction word of `i`.
bool pressed_now(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, uint32_t i) {
    // The stick is a signed byte; a push to the negative side has to stay non-zero and negative
    // through the widening.
    const auto stick = static_cast<int8_t>(xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick));
    // The fifth argument, the address of the direction word, must be on the stack before the call,
    // where func_800D9C10 reads it back with stack_word(). The test has side effects, since it may
    // write that word or add stick_moved, so callers must not run it on frames where a press
    // should not count.
    stack.set_argument(rdram, 0, kHeldDirections.at(i));
    return call(func_800D9C10, rdram, ctx, r, xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held),
                xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed), widened(stick)) != 0;
}

uint16_t current_pressed(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
}

void end_chain(uint8_t* rdram, xlate_context* ctx, uint32_t a) {
    // Stores the carry-over from the exchanges still left before the move is ended and the victim
    // let go.
    call(func_800DA300, rdram, ctx, a);
    moves::end_move(rdram, ctx, a);
    moves::let_go(rdram, a);
}

void set_up(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t i) {
    for (uint32_t m = 0; m < kChainMoves; m++) {
        // step_animation() reads the selected move, so each chain move is selected in turn just to
        // copy its two animations into the table. The victim's step 0 already plays from this
        // table, so this has to run before it.
        select(rdram, ctx, a, i, kChainMoveIndexes[m]);
        const uint32_t table = kChainAnimations.at(m);
        xlate::write(rdram, table, ChainAnimations::attacker[i], step_animation(rdram, ctx, a, 0));
        xlate::write(rdram, table, ChainAnimations::victim[i], step_animation(rdram, ctx, a, 1));
    }
    play(rdram, ctx, a, chain_animation(rdram, ChainMove::opening, true, i), 3);
    const bool long_chain = has_descriptor(rdram, a, ContactDescriptor::meter_full_start);
    set_exchanges_left(rdram, i, long_chain ? kLongChain : kShortChain);
    xlate::write(rdram, kHeldDirections.at(i), HeldDirections::directions, uint16_t{0});
}

// Step 4: the exchange the press chose, or the finisher.
void choose(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t v, uint32_t i) {
    xlate::write(rdram, a, R::heading, xlate::read(rdram, kOpponentHeading));
    // The count is passed before count_exchange() lowers it, so 1 means that the exchange being
    // chosen is the last. It then becomes 0, which is what last_counterable() looks for while that
    // exchange plays.
    call(func_800D9CAC, rdram, ctx, a, v, xlate::read(rdram, kHeldDirections.at(i), HeldDirections::directions),
         widened(exchanges_left(rdram, i)));
    // Set by the call above when the press chose a finisher. The shared finisher animation plays
    // first and the selected move follows in step 6; the finisher uses up an exchange as well,
    // which lowers the carry-over stored there.
    if (has_descriptor(rdram, a, ContactDescriptor::finisher_next)) {
        play(rdram, ctx, a, chain_animation(rdram, ChainMove::finisher, true, i), 3);
        count_exchange(rdram, i);
        moves::set_step(rdram, a, kFinisher);
        moves::set_step(rdram, v, kVictimFinisher);
        return;
    }
    // Plays the attacker's half of the move just selected by func_800D9CAC.
    restart(rdram, ctx, a, step_animation(rdram, ctx, a, 0), 3);
    count_exchange(rdram, i);
    // The word has been used. Emptied here, it can be filled again by a press in the last frames
    // of this exchange, ready for the next pass through step 4.
    xlate::write(rdram, kHeldDirections.at(i), HeldDirections::directions, uint16_t{0});
    moves::set_step(rdram, a, kExchange);
    // The victim does not look for the start of an exchange itself; its step is set from here,
    // whatever it was playing.
    moves::set_step(rdram, v, kVictimExchange);
    // A counter prepared against the previous exchange must not answer this one.
    clear_signal(rdram, v, Signal::counter_prepared);
}

// Step 5: the hit frame, a press buffered in the last frames, and at the
// end the next exchange or the end of the chain.
void exchange(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t a, uint32_t v, uint32_t i) {
    if (frame_of(rdram, a) == hit_frame(rdram, a)) {
        // Raised with or without a counter: the victim's step 4 waits for it and take_hit() sorts
        // out which of the two happened.
        raise_signal(rdram, v, Signal::hit);
        if (has_signal(rdram, v, Signal::counter_prepared)) {
            // Just the counter that turns the move changes the attacker's animation here. On an
            // earlier exchange the attacker plays on, and take_hit() sends the damage back.
            if (last_counterable(rdram, a)) {
                const bool chained = xlate::read(rdram, R::move.at(v), MoveParameters::kind) != 0;
                // The victim has selected its counter by now, so animation 1 of its move is the
                // attacker's half of it.
                play(rdram, ctx, a, step_animation(rdram, ctx, v, 1), chained ? 3 : 2);
            }
        } else {
            call(func_800A6F54, rdram, ctx, a);
        }
    }
    // With 40 frames the press counts from frame 36 on. The frame test stands first because
    // pressed_now() would otherwise store an early press in the direction word.
    if (frame_of(rdram, a) >= frame_count(rdram, a) - kBufferFrames && pressed_now(rdram, ctx, stack, a, i)) {
        raise_signal(rdram, a, Signal::buffered_press);
    }
    if (!moves::run_out(rdram, a)) {
        return;
    }
    // The chain goes on while exchanges are left and the victim is still in its chain action. An
    // exchange that cannot be countered ends the chain even with exchanges to spare.
    if (exchanges_left(rdram, i) != 0 && xlate::read(rdram, v, R::action) == kVictimAction &&
        !has_descriptor(rdram, a, ContactDescriptor::not_counterable)) {
        // A buffered press skips the loop and goes straight to the next choice; without one the
        // attacker returns to the loop and waits for a press there.
        moves::set_step(rdram, a, has_signal(rdram, a, Signal::buffered_press) ? kChoose : kLoopStart);
        clear_signal(rdram, a, Signal::buffered_press);
        moves::run_again(rdram, a);
        return;
    }
    end_chain(rdram, ctx, a);
}

} // namespace

// Writes the victim's +0x350 and step.
extern "C" void func_800D8AB0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kAttackerFrame);
    const uint32_t a = moves::current(rdram);
    const uint32_t v = moves::opponent(rdram);
    // The mask keeps the index within 0..3 for the tables kept per participant.
    const uint32_t i = moves::current_index(rdram) & 3u;
    call(func_800A4760, rdram, ctx, a, v, float_word(kBodyBoxShare), kBodyPoints);
    switch (moves::step_of(rdram, a)) {
        case 0:
            set_up(rdram, ctx, a, i);
            moves::advance(rdram, a);
            return;
        case 1:
            // One frame before the opening runs out.
            if (moves::last_frame(rdram, a)) {
                moves::advance(rdram, a);
            }
            return;
        case 2:
            // Falls through so that a press counts on the very frame the loop starts.
            play(rdram, ctx, a, chain_animation(rdram, ChainMove::loop, true, i), 3);
            moves::advance(rdram, a);
            [[fallthrough]];
        case 3:
            if (pressed_now(rdram, ctx, stack, a, i)) {
                moves::set_step(rdram, a, kChoose);
            }
            // The loop is the time the attacker has to choose. When it runs out, the chain ends
            // and the victim is sent to the step that knocks it down.
            if (moves::run_out(rdram, a)) {
                end_chain(rdram, ctx, a);
                moves::set_step(rdram, v, kVictimKnockedDown);
            }
            return;
        case 4:
            choose(rdram, ctx, a, v, i);
            return;
        case 5:
            exchange(rdram, ctx, stack, a, v, i);
            return;
        case 6:
            if (moves::run_out(rdram, a)) {
                // The shared finisher animation is over. The carry-over is stored, then the
                // attacker's half of the selected finisher plays under action 0x4A; the victim
                // does the same for its half in step 8.
                call(func_800DA300, rdram, ctx, a);
                play(rdram, ctx, a, step_animation(rdram, ctx, a, 0), 1);
                call(func_800A54B0, rdram, ctx, a, kFinisherEnd);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D8AB0, 0x96C, func_800D8AB0);

namespace {

void restart_loop(uint8_t* rdram, xlate_context* ctx, uint32_t v, uint32_t a_index) {
    restart(rdram, ctx, v, chain_animation(rdram, ChainMove::loop, false, a_index), 3);
}

// Step 4 at the attacker's hit frame: the counter turns the damage, or the
// hit lands; false when it put the victim out.
bool take_hit(uint8_t* rdram, xlate_context* ctx, uint32_t v, uint32_t a) {
    if (has_signal(rdram, v, Signal::counter_prepared)) {
        if (last_counterable(rdram, a)) {
            raise_signal(rdram, v, Signal::turned);
            restart(rdram, ctx, v, step_animation(rdram, ctx, v, 0), 2);
        } else {
            // The counter's first animation belongs to the victim, who selected it; the attacker
            // is the one hurt by the next call.
            restart(rdram, ctx, v, step_animation(rdram, ctx, v, 0), 0);
            moves::hit_opponent(rdram, ctx, v, a);
        }
        return true;
    }
    // The damage goes in before the test below, which has to see whether this hit put the victim
    // out.
    moves::hurt_by_opponent(rdram, ctx, v, a);
    if (call(func_800CBC94, rdram, ctx, a, v, 0) == 1) {
        // change_flags_b() takes the bits to clear first and the bits to set second.
        change_flags_b(rdram, v, xlate::bits(FlagsB::quarter_turn_off), 0);
        return false;
    }
    // The victim's half of the move the attacker chose.
    restart(rdram, ctx, v, step_animation(rdram, ctx, a, 1), 0);
    return true;
}

// Step 6 at the end of the path: the counter of the last exchange turns the
// move, the victim leading now. True when it did.
bool turned(uint8_t* rdram, xlate_context* ctx, uint32_t v, uint32_t a) {
    // Reached once the path has ended. A counter on an earlier exchange has already done its work
    // in take_hit(), so its mark is dropped here and the chain can go on.
    if (!has_signal(rdram, v, Signal::counter_prepared) || !last_counterable(rdram, a)) {
        clear_signal(rdram, v, Signal::counter_prepared);
        return false;
    }
    // The roles swap: the victim takes the leading action 0x4C and the former attacker 0x4D.
    call(func_800A54B0, rdram, ctx, v, kTurnedAttacker);
    call(func_800A54B0, rdram, ctx, a, kTurnedVictim);
    moves::take_lead(rdram, v, a);
    return true;
}

} // namespace

// Writes its own +0x350 and step.
extern "C" void func_800D941C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t v = moves::current(rdram);
    const uint32_t a = moves::opponent(rdram);
    // The tables and the count belong to the attacker, so the victim looks them up under the
    // attacker's index.
    const uint32_t ai = moves::opponent_index(rdram) & 3u;
    call(func_800A4760, rdram, ctx, v, a, float_word(kBodyBoxShare), kBodyPoints);
    switch (moves::step_of(rdram, v)) {
        case 0:
            play(rdram, ctx, v, chain_animation(rdram, ChainMove::opening, false, ai), 3);
            moves::advance(rdram, v);
            return;
        case 1:
            if (moves::run_out(rdram, v)) {
                play(rdram, ctx, v, chain_animation(rdram, ChainMove::loop, false, ai), 3);
                moves::advance(rdram, v);
            }
            return;
        case 2:
            // There is no way out of this step from here: the victim loops until the attacker sets
            // step 3, 4 or 7.
            if (moves::run_out(rdram, v)) {
                restart_loop(rdram, ctx, v, ai);
            }
            return;
        case 3:
            knock_down(rdram, ctx, v);
            return;
        case 4:
            // The attacker may set this step while the loop or the previous hit is still playing;
            // when that runs out, the loop fills the time until the hit.
            if (moves::run_out(rdram, v)) {
                restart_loop(rdram, ctx, v, ai);
            }
            // Tested before the hit signal is read, so a counter prepared on this frame is known
            // to take_hit().
            call(func_800D9F68, rdram, ctx, a, v, current_pressed(rdram));
            if (has_signal(rdram, v, Signal::hit)) {
                // Taken down at once so that one hit is dealt with one time.
                clear_signal(rdram, v, Signal::hit);
                if (!take_hit(rdram, ctx, v, a)) {
                    // The victim is out, so the step stays as it is and the path of steps 5 and 6
                    // is not started.
                    return;
                }
                moves::advance(rdram, v);
                moves::run_again(rdram, v);
            }
            return;
        case 5:
            // Runs once per hit, while step 6 calls func_800D7CD4 on each frame until it reports
            // the end of the path with 1.
            call(func_800D6EA0, rdram, ctx, v, a);
            moves::advance(rdram, v);
            [[fallthrough]];
        case 6:
            // turned() both tests and clears the prepared counter, so it must not run before the
            // path has ended; the && sees to that.
            if (call(func_800D7CD4, rdram, ctx, v, 0) == 1 && turned(rdram, ctx, v, a)) {
                return;
            }
            if (!moves::run_out(rdram, v)) {
                return;
            }
            // The same test as in exchange(), seen from the other side: both have to agree that
            // the chain goes on. If it does not, the victim is knocked down.
            if (exchanges_left(rdram, ai) != 0 && xlate::read(rdram, a, R::action) == kAttackerAction &&
                !has_descriptor(rdram, a, ContactDescriptor::not_counterable)) {
                play(rdram, ctx, v, chain_animation(rdram, ChainMove::loop, false, ai), 3);
                moves::set_step(rdram, v, kLoopStart);
                moves::run_again(rdram, v);
                return;
            }
            knock_down(rdram, ctx, v);
            return;
        case 7:
            change_flags_b(rdram, v, kFinisherClears, 0);
            play(rdram, ctx, v, chain_animation(rdram, ChainMove::finisher, false, ai), 2);
            call(func_800D6EA0, rdram, ctx, v, a);
            moves::advance(rdram, v);
            [[fallthrough]];
        case 8:
            call(func_800DA118, rdram, ctx, a, v, current_pressed(rdram));
            // The result is not used: a finisher is not turned by turned(), and its counter is
            // chosen through the flags set by func_800DA118.
            call(func_800D7CD4, rdram, ctx, v, 0);
            if (moves::run_out(rdram, v)) {
                // The victim's half of the finisher the attacker has selected.
                play(rdram, ctx, v, step_animation(rdram, ctx, a, 1), 1);
                call(func_800A54B0, rdram, ctx, v, kFinishedVictim);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D941C, 0x7F4, func_800D941C);

// Returns 1 in r2 when the participant's input counts as a press and 0 otherwise. In the winner
// phase nothing counts. The direction word is written just for a button press; a stick press
// leaves it alone and is remembered as stick_moved.
extern "C" void func_800D9C10(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const auto held = static_cast<uint16_t>(arg(ctx, 1));
    const auto pressed = static_cast<uint16_t>(arg(ctx, 2));
    const auto stick = static_cast<int8_t>(arg(ctx, 3));
    const uint32_t word = stack_word(rdram, ctx, 0);
    const uint8_t state = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state);
    if ((state & xlate::bits(MatchState::winner_phase)) != 0) {
        ctx->r2 = 0;
        return;
    }
    // Stands before the buttons, so in a chain started with a full meter a moved stick wins over a
    // command pressed on the same frame.
    if (has_descriptor(rdram, p, ContactDescriptor::meter_full_start) && stick != 0) {
        add_descriptor(rdram, p, ContactDescriptor::stick_moved);
        ctx->r2 = 1;
        return;
    }
    if ((pressed & kCommands) != 0) {
        // The command must be newly pressed while the direction may have been held for some time:
        // strong pressed with up held gives 0x8800. Both commands end up in the word when they are
        // pressed on the same frame, since a later press overwrites it.
        xlate::write(rdram, word, HeldDirections::directions,
                     static_cast<uint16_t>((pressed & kCommands) | (held & kDirections)));
        ctx->r2 = 1;
        return;
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D9C10, 0x9C, func_800D9C10);

namespace {

// A plain exchange by the direction held; the last of the tests that
// matches wins.
struct DirectionExchange {
    uint16_t bit;
    int16_t move;
};
constexpr DirectionExchange kDirectionExchanges[] = {
    {kUp, kUpExchange}, {kDown, kDownExchange}, {kLeft, kLeftExchange}, {kRight, kRightExchange}};

int16_t plain_exchange(uint16_t d) {
    int16_t k = kPlainExchange;
    // There is no early exit, so with up and left held (0xA00) the move is first 0x26 and then
    // 0x30, which stays.
    for (const DirectionExchange& e : kDirectionExchanges) {
        if ((d & e.bit) != 0) {
            k = e.move;
        }
    }
    return k;
}

} // namespace

// Turns the direction word `d` into the attacker's selected move; `n` counts the exchanges left
// with this one included. The order of the tests decides between them: the stick finisher, then
// both commands, then strong alone, and last the plain exchanges. The finisher branches add
// finisher_next, which choose() reads right after.
extern "C" void func_800D9CAC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t o = arg(ctx, 1);
    const auto d = static_cast<uint16_t>(arg(ctx, 2));
    const auto n = static_cast<int16_t>(arg(ctx, 3));
    const uint32_t own = index_of(rdram, p);
    const bool full_start = has_descriptor(rdram, p, ContactDescriptor::meter_full_start);
    if (full_start && has_descriptor(rdram, p, ContactDescriptor::stick_moved)) {
        add_descriptor(rdram, p, ContactDescriptor::finisher_next);
        select(rdram, ctx, p, own, kStickFinisher);
        call(func_800A6808, rdram, ctx, p, 0, 0);
        return;
    }
    if (full_start && (d & kStrong) != 0 && (d & kWeak) != 0) {
        add_descriptor(rdram, p, ContactDescriptor::finisher_next);
        select(rdram, ctx, p, own, kBothFinisher);
        call(func_800A6808, rdram, ctx, p, 0, 0);
        return;
    }
    // Without a full meter at the start, both commands together land here too and count as strong.
    if ((d & kStrong) != 0) {
        add_descriptor(rdram, p, ContactDescriptor::finisher_next);
        // Up is asked before down, so 0x8C00 gives 0x17.
        const int16_t k = (d & kUp) != 0 ? kUpFinisher : ((d & kDown) != 0 ? kDownFinisher : kStrongFinisher);
        select(rdram, ctx, p, own, k);
        call(func_800A6808, rdram, ctx, p, o, 0);
        return;
    }
    const int16_t k = plain_exchange(d);
    select(rdram, ctx, p, own, k);
    // move_has() looks at the selected move, so the base move is selected first. One that cannot
    // be countered keeps its base form even as the last exchange, and its mark ends the chain
    // after it.
    if (moves::move_has(rdram, p, MoveFlags::not_counterable)) {
        add_descriptor(rdram, p, ContactDescriptor::not_counterable);
    } else if (n == 1) {
        // On the last exchange the left move 0x30 becomes 0x32.
        select(rdram, ctx, p, own, k + kLastVariant);
    }
    call(func_800A6808, rdram, ctx, p, 0, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D9CAC, 0x2BC, func_800D9CAC);

namespace {

// Under the manual choice the raw pad's button stands for the counter key.
bool raw_counter_key(const uint8_t* rdram, uint32_t v) {
    const uint16_t choice = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice);
    // This reads the button as held, not as newly pressed, so it may have gone down before the
    // window opens.
    const uint16_t held = xlate::read(rdram, engine::kPadRecordBlock.at(index_of(rdram, v)), engine::PadRecord::held);
    return (choice & 0x1) != 0 && (held & kRawCounterButton) != 0;
}

// The counter the victim answers the attacker's move with.
void select_counter(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t v, int32_t back) {
    // `back` corrects the number found for the attacker's move: -2 on the last exchange, where the
    // attacker has selected the variant two past the base, and 0 for a finisher. The counter is
    // then taken from the attacker's set.
    const auto k = static_cast<int32_t>(call(func_800A7750, rdram, ctx, a, v));
    select(rdram, ctx, v, index_of(rdram, a), k + back);
}

} // namespace

// Writes the victim's +0x350.
extern "C" void func_800D9F68(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t v = arg(ctx, 1);
    auto pressed = static_cast<uint16_t>(arg(ctx, 2));
    const int32_t t = frame_of(rdram, a);
    const int32_t m = hit_frame(rdram, a);
    // With the hit at frame 20, frames 18 and 19 are open; 17 is too early and 20 itself too late.
    // The attacker's move must also allow a counter window.
    if (t < m - kCounterFrames || t >= m || !moves::move_has(rdram, a, MoveFlags::counter_window)) {
        return;
    }
    if (raw_counter_key(rdram, v)) {
        pressed = kCounterKey;
    }
    if ((pressed & kCounterKey) == 0) {
        return;
    }
    // The roll is made again on each open frame with the key, so a raw button held through the
    // window rolls twice.
    if (has_descriptor(rdram, a, ContactDescriptor::meter_full_start) &&
        call(func_800A0410, rdram, ctx, kCounterChance) == 0) {
        return;
    }
    raise_signal(rdram, v, Signal::counter_prepared);
    if (!last_counterable(rdram, a)) {
        // An earlier exchange is answered by the move right after the attacker's: 0x21 is
        // countered with 0x22.
        select(rdram, ctx, v, index_of(rdram, a), xlate::read(rdram, a, R::move_index) + 1);
    } else {
        select_counter(rdram, ctx, a, v, -2);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D9F68, 0x1B0, func_800D9F68);

// The victim's counter to a finisher, asked on each frame of its step 8. It marks the choice in
// the victim's B flags and selects the counter move, but plays nothing itself.
extern "C" void func_800DA118(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t v = arg(ctx, 1);
    const auto pressed = static_cast<uint16_t>(arg(ctx, 2));
    // An attacker with a full meter can be countered just by a victim whose own meter is full.
    // These are the present meters, not the one the chain started with.
    if (!moves::move_has(rdram, a, MoveFlags::counter_window) ||
        (has_flag(rdram, a, FlagsB::meter_full) && !has_flag(rdram, v, FlagsB::meter_full))) {
        return;
    }
    // The raw button needs no roll and does not use up the one try below.
    if (raw_counter_key(rdram, v)) {
        change_flags_b(rdram, v, 0, xlate::bits(FlagsB::counter_chosen));
        select_counter(rdram, ctx, a, v, 0);
    }
    if (!has_flag(rdram, v, FlagsB::counter_tried) && (pressed & kFinisherCounterKeys) != 0) {
        if (call(func_8009EBF0, rdram, ctx, v, 0, 1) != 0) {
            change_flags_b(rdram, v, 0, xlate::bits(FlagsB::counter_chosen));
            select_counter(rdram, ctx, a, v, 0);
        }
        // Set whether or not the call succeeded, so the first press is the one that counts and
        // repeated presses gain nothing.
        change_flags_b(rdram, v, 0, xlate::bits(FlagsB::counter_tried));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DA118, 0x1E8, func_800DA118);

extern "C" void func_800DA300(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = index_of(rdram, arg(ctx, 0));
    // Six left give 60 and five give 50; two would give 20 and are raised to 30. The result is
    // stored under the attacker's index.
    const auto value = static_cast<int16_t>(kCarryOverPerExchange * exchanges_left(rdram, i));
    xlate::write(rdram, kStanding.at(i), HalfEntry::value, value < kLeastCarryOver ? kLeastCarryOver : value);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DA300, 0x80, func_800DA300);

extern "C" void func_800DA380(uint8_t* rdram, xlate_context* ctx) {
    const auto i = static_cast<uint16_t>(arg(ctx, 0));
    const uint32_t r = record_of(i);
    const bool shown =
        has_ability(rdram, r, Abilities::chain_counter_shown) && xlate::read(rdram, r, R::action) == kAttackerAction;
    // Zero is a real count, that of the last exchange, so -1 stands for nothing to show.
    ctx->r2 = xlate::n64_reg(shown ? int32_t{exchanges_left(rdram, i)} : -1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DA380, 0xC0, func_800DA380);
