// Streaming an animation into its slot's buffer, 128 bytes per decoded key
// frame, and decoding the stream: bone entries of 4, 7 or 8 bytes into
// rotations and positions, whole key frames into the bones, and the
// in-between step toward the next key frame.
#include "animation_tables.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/boot.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/scene_math.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// Moves key frames from ROM through a buffer per slot into the bones' rotations and positions.
// func_8000A42C starts a stream and fetches its first chunk, func_8000A500 asks for the next one,
// and func_8000A2E0 asks for all the rest so that it can seek. func_8000ABA0 decodes a key frame
// into the bones and moves the read pointer on; func_8000AC80 decodes the one at the pointer into
// scratch, blends toward it and leaves the pointer alone. Both decode through func_8000AF78, whose
// last full position is shared by all slots. The buffers and the cartridge handle must be set up
// beforehand.
constexpr uint32_t kPiRead = 0;
constexpr uint32_t kHeaderBytes = 4;
constexpr float kHalfStep = 0.5f;
constexpr float kFlipAbove = 120.0f;
constexpr float kHalfTurn = 180.0f;

uint32_t slot_of(xlate_context* ctx) {
    // Only the low two bits of the slot number count, so the result is one of the four slots
    // whatever the caller passes.
    return kCharacterSlots.at(static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & 3);
}

uint32_t buffer_of(const uint8_t* rdram, uint32_t slot) {
    // Recovers the slot number from the address, so `slot` must be the start of a kCharacterSlots
    // row: one row past the base gives 1.
    const uint32_t n = (slot - kCharacterSlots.address) / CharacterSlot::size;
    return xlate::read(rdram, kStreamBuffers.address, StreamBufferWords::buffer, n);
}

// Asks for `size` bytes at the slot's next ROM address into its write
// pointer; the completion goes to the slot's queue and is never waited for.
void request(uint8_t* rdram, xlate_context* ctx, uint32_t slot, uint32_t size) {
    using S = CharacterSlot;
    using kestrel::OSIoMesg;
    const uint32_t mesg = S::request.at(slot);
    xlate::write(rdram, mesg, OSIoMesg::reply_queue, S::queue.at(slot));
    xlate::write(rdram, mesg, OSIoMesg::priority, 0);
    xlate::write(rdram, mesg, OSIoMesg::dram_addr, xlate::read(rdram, slot, S::write_pointer));
    xlate::write(rdram, mesg, OSIoMesg::dev_addr, xlate::read(rdram, slot, S::next_rom));
    xlate::write(rdram, mesg, OSIoMesg::size_bytes, size);
    call(xlate::os::osEPiStartDma, rdram, ctx, xlate::rd_u32(rdram, kStreamCartHandle), mesg, kPiRead);
    // The three fields move on as soon as the transfer is started, so they tell what has been
    // asked for and not what has arrived. With 300 bytes left, a request of 128 leaves 172. `size`
    // must not exceed bytes_left, or the unsigned subtraction wraps and the slot seems to have
    // data without end.
    xlate::write(rdram, slot, S::next_rom, xlate::read(rdram, slot, S::next_rom) + size);
    xlate::write(rdram, slot, S::write_pointer, xlate::read(rdram, slot, S::write_pointer) + size);
    xlate::write(rdram, slot, S::bytes_left, xlate::read(rdram, slot, S::bytes_left) - size);
}

float wrapped(uint8_t* rdram, xlate_context* ctx, float angle) {
    // The MIPS convention passes leading float arguments in f12 and f14 and returns a float in f0,
    // so these wrappers set the registers directly.
    ctx->f12.fl = angle;
    func_80009158(rdram, ctx);
    return ctx->f0.fl;
}

float difference(uint8_t* rdram, xlate_context* ctx, float from, float to) {
    ctx->f12.fl = from;
    ctx->f14.fl = to;
    func_800091FC(rdram, ctx);
    return ctx->f0.fl;
}

// Entries follow one another at any byte address: their words are read a
// byte at a time, as the game's unaligned loads do.
uint32_t entry_word(const uint8_t* rdram, uint32_t p) {
    // The first byte is the highest: 12 34 56 78 in hexadecimal reads as 0x12345678.
    return (uint32_t{xlate::rd_u8(rdram, p)} << 24) | (uint32_t{xlate::rd_u8(rdram, p + 1)} << 16) |
           (uint32_t{xlate::rd_u8(rdram, p + 2)} << 8) | xlate::rd_u8(rdram, p + 3);
}

// A value of `bits` magnitude bits with the sign bit above them.
int32_t sign_magnitude(uint32_t word, uint32_t shift, uint32_t bits) {
    // With 7 magnitude bits, 0x05 gives 5 and 0x85 gives -5. The range is symmetrical, -127 to
    // 127, and 0x80 is simply 0, unlike in two's complement.
    const int32_t magnitude = static_cast<int32_t>((word >> shift) & ((1u << bits) - 1));
    return ((word >> (shift + bits)) & 1) != 0 ? -magnitude : magnitude;
}

} // namespace

// Points the slot at the start of its buffer and fetches the first chunk directly, not through the
// slot's queue, so that decoding can begin with the first key frame. The file's 4-byte header is
// skipped, since the header table already holds it. With 1,000 bytes of data, 128 are fetched here
// and 872 stay for later requests.
extern "C" void func_8000A42C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t slot = slot_of(ctx);
    const int16_t id = static_cast<int16_t>(arg(ctx, 1));
    const StackFrame stack(ctx, 0x28);
    const uint32_t info = stack.at(0x18);
    using S = CharacterSlot;
    call(func_80004D24, rdram, ctx, info, widened(id));
    const uint32_t unpacked = xlate::read(rdram, info, FileInfo::unpacked_size);
    // The buffer holds what the slot ever streams: a longer file is cut at
    // its end, a file without a whole header has no data.
    uint32_t remaining = unpacked >= kHeaderBytes ? unpacked - kHeaderBytes : 0;
    if (remaining > kStreamBufferBytes) {
        remaining = kStreamBufferBytes;
    }
    // Both pointers return to the buffer's start, so a new stream overwrites the one before it.
    const uint32_t buffer = buffer_of(rdram, slot);
    xlate::write(rdram, slot, S::read_pointer, buffer);
    xlate::write(rdram, slot, S::write_pointer, buffer);
    xlate::write(rdram, slot, S::next_rom, xlate::read(rdram, info, FileInfo::rom_start) + kHeaderBytes);
    xlate::write(rdram, slot, S::bytes_left, remaining);
    const uint32_t chunk = remaining < kStreamChunkBytes ? remaining : kStreamChunkBytes;
    call(func_80000650, rdram, ctx, xlate::read(rdram, slot, S::next_rom), buffer, chunk);
    xlate::write(rdram, slot, S::next_rom, xlate::read(rdram, slot, S::next_rom) + chunk);
    xlate::write(rdram, slot, S::write_pointer, buffer + chunk);
    xlate::write(rdram, slot, S::bytes_left, remaining - chunk);
    xlate::write(rdram, slot, S::streaming, id);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000A42C, 0xD4, func_8000A42C);

extern "C" void func_8000A500(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t slot = slot_of(ctx);
    const StackFrame stack(ctx, kCallFrame);
    // Once everything has been asked for, this does nothing, so it can be called for each key
    // frame up to the end of the animation. The last chunk is cut to what is left.
    const uint32_t left = xlate::read(rdram, slot, CharacterSlot::bytes_left);
    if (left != 0) {
        request(rdram, ctx, slot, left < kStreamChunkBytes ? left : kStreamChunkBytes);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000A500, 0xC4, func_8000A500);

// Moves the slot's read pointer to the key frame for a given frame, and starts the stream first if
// the animation is not the one playing. For the same animation the buffer is kept and only the
// pointer moves.
extern "C" void func_8000A2E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & 3;
    const uint32_t slot = kCharacterSlots.at(n);
    const int16_t id = static_cast<int16_t>(arg(ctx, 1));
    int32_t frame = static_cast<int16_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kCallFrame);
    using S = CharacterSlot;
    if (id != xlate::read(rdram, slot, S::playing)) {
        call(func_8000A42C, rdram, ctx, n, widened(id));
        // The old decoded frame number belongs to the former animation and must not be taken for a
        // frame of this one.
        xlate::write(rdram, slot, S::last_decoded, int16_t{-1});
        xlate::write(rdram, slot, S::playing, id);
    }
    const uint32_t left = xlate::read(rdram, slot, S::bytes_left);
    // A seek may land anywhere in the animation, so the whole remainder is requested at once and
    // not one chunk at a time.
    if (left != 0) {
        request(rdram, ctx, slot, left);
    }
    const int32_t count =
        static_cast<int32_t>(call(func_80009678, rdram, ctx, widened(xlate::read(rdram, slot, S::playing))));
    // The upper limit comes first because the count is signed: a count of -1 would pull the frame
    // down to -1, which the test for negative frames then raises to 0.
    if (frame > count) {
        frame = count;
    }
    // A negative frame would seek before the buffer.
    if (frame < 0) {
        frame = 0;
    }
    // Two frames share a key frame, so frames 6 and 7 both give key frame 3. The multiplication
    // relies on each key frame filling exactly kKeyFrameBytes, although single bone entries differ
    // in length.
    xlate::write(rdram, slot, S::read_pointer,
                 buffer_of(rdram, slot) + static_cast<uint32_t>(frame / 2) * kKeyFrameBytes);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000A2E0, 0x14C, func_8000A2E0);

// Decodes one bone entry at any byte address and returns the address just after it, which is how
// callers find the next entry. The rotation is always written; an entry without a position leaves
// the caller's position as it was.
extern "C" void func_8000AF78(uint8_t* rdram, xlate_context* ctx) {
    uint32_t p = arg(ctx, 0);
    const uint32_t rot = arg(ctx, 1);
    const uint32_t pos = arg(ctx, 2);
    const uint32_t w = entry_word(rdram, p);
    const double unit = xlate::rd_f64(rdram, rom::kRotationUnit.address);
    for (uint32_t i = 0; i < 3; i++) {
        // The three angles take 10 bits each from the bottom of the word: 0x00100801 holds 1, 2
        // and 1. The raw values run from 0 to 1,023 and carry no sign.
        const float raw = static_cast<float>((w >> (10 * i)) & 0x3FF);
        xlate::wr_f32(rdram, rot + 4 * i, static_cast<float>(static_cast<double>(raw) * unit * kTurnUnit));
    }
    p += 4;
    if ((w & xlate::bits(BoneEntryWord::position)) == 0) {
        ctx->r2 = xlate::n64_reg(p);
        return;
    }
    using G = AnimationGlobals;
    const uint32_t globals = kAnimationGlobals.address;
    if ((w & xlate::bits(BoneEntryWord::short_position)) != 0) {
        for (uint32_t i = 0; i < 3; i++) {
            // Each byte is a signed count of half units relative to the last full position: 0x85
            // is -5, so -2.5 is added. The sum is not stored back as last_position, so successive
            // short entries do not add up; they all refer to the same full entry, whichever bone
            // or slot that was for. Entries must therefore be decoded in stream order.
            const float delta = static_cast<float>(sign_magnitude(xlate::rd_u8(rdram, p + i), 0, 7));
            const float value = static_cast<float>(static_cast<double>(delta) * static_cast<double>(kHalfStep));
            xlate::wr_f32(rdram, pos + 4 * i, xlate::read(rdram, globals, G::last_position, i) + value);
        }
        ctx->r2 = xlate::n64_reg(p + 3);
        return;
    }
    const uint32_t x = entry_word(rdram, p);
    // The three fields fill the word exactly: x has bits 0 to 9 with its sign in bit 10, y bits 11
    // to 20 with its sign in bit 21, and z bits 22 to 30 with its sign in bit 31. So x and y reach
    // 1,023 either way but z only 511. A word of 0x403 gives x = -3.
    const float values[3] = {static_cast<float>(sign_magnitude(x, 0, 10)),
                             static_cast<float>(sign_magnitude(x, 11, 10)),
                             static_cast<float>(sign_magnitude(x, 22, 9))};
    for (uint32_t i = 0; i < 3; i++) {
        xlate::wr_f32(rdram, pos + 4 * i, values[i]);
    }
    // Only a full position becomes the new base for the short entries that follow.
    for (uint32_t i = 0; i < 3; i++) {
        xlate::write(rdram, globals, G::last_position, i, values[i]);
    }
    ctx->r2 = xlate::n64_reg(p + 4);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000AF78, 0x238, func_8000AF78);

extern "C" void func_8000ABA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & 3;
    const uint32_t slot = kCharacterSlots.at(n);
    const StackFrame stack(ctx, kCallFrame);
    // The next chunk is requested before decoding, which keeps the stream ahead of the read
    // pointer.
    call(func_8000A500, rdram, ctx, n);
    const uint32_t bones = kCharacterBones.at(n);
    for (uint32_t b = 1; b <= kAnimatedBones; b++) {
        const uint32_t bone = CharacterBones::bones.at(bones, b);
        const uint32_t next =
            call(func_8000AF78, rdram, ctx, xlate::read(rdram, slot, CharacterSlot::read_pointer),
                 xlate::address_of(bone, BoneRecord::rotation[0]), xlate::address_of(bone, BoneRecord::position[0]));
        // The pointer is saved after each bone, because the next entry's address is known only
        // once this one has been decoded. After the last bone it stands at the next key frame.
        xlate::write(rdram, slot, CharacterSlot::read_pointer, next);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000ABA0, 0xE0, func_8000ABA0);

// Moves the bones part of the way toward the key frame at the read pointer. That pointer is
// deliberately not written back here, so a following func_8000ABA0 decodes the same key frame in
// full.
extern "C" void func_8000AC80(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & 3;
    const int32_t k = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t slot = kCharacterSlots.at(n);
    const StackFrame stack(ctx, kCallFrame);
    call(func_8000A500, rdram, ctx, n);
    uint32_t p = xlate::read(rdram, slot, CharacterSlot::read_pointer);
    for (uint32_t b = 1; b <= kAnimatedBones; b++) {
        // Each scratch row is three floats, 12 bytes, and bone 1 takes row 0; the blending below
        // therefore indexes with b - 1.
        p = call(func_8000AF78, rdram, ctx, p, kNextRotations.address + 12 * (b - 1),
                 kNextPositions.address + 12 * (b - 1));
    }
    // C++ remainders keep the sign of the dividend, so a negative k needs the extra step: -1 gives
    // 2, as 5 does, and the index stays within 0 to 2.
    const int32_t third = ((k % 3) + 3) % 3;
    const float w = xlate::rd_f32(rdram, rom::kInBetweenWeights.address + 4 * static_cast<uint32_t>(third));
    const uint32_t bones = kCharacterBones.at(n);
    for (uint32_t i = 0; i < rom::kBoneOrder.count; i++) {
        const uint32_t b = xlate::rd_u8(rdram, rom::kBoneOrder.address + i);
        if (b < 1 || b > kAnimatedBones) {
            continue; // the order names the animated bones only
        }
        const uint32_t bone = CharacterBones::bones.at(bones, b);
        // Only bones whose parent entry is 0 have their position blended; the others keep the one
        // they have.
        if (xlate::rd_s8(rdram, rom::kBoneParents.address + b) == 0) {
            for (uint32_t a = 0; a < 3; a++) {
                const float now = xlate::read(rdram, bone, BoneRecord::position, a);
                const float next = xlate::read(rdram, kNextPositions.address, KeyFrameScratch::values, 3 * (b - 1) + a);
                // The blend starts from the bone's present value, which an earlier in-between step
                // may already have moved. With a weight of 0.5, going from 10 toward 14 would give
                // 12.
                xlate::write(rdram, bone, BoneRecord::position, a, now + w * (next - now));
            }
        }
        float d[3];
        for (uint32_t a = 0; a < 3; a++) {
            d[a] = difference(rdram, ctx, xlate::read(rdram, bone, BoneRecord::rotation, a),
                              xlate::read(rdram, kNextRotations.address, KeyFrameScratch::values, 3 * (b - 1) + a));
        }
        // A jump of more than 120 degrees in the first or third angle shifts both differences by a
        // half turn, so the two always change together; the second angle takes no part.
        // Differences of 170 and -175 become 350 and 5 before wrapping.
        if (d[0] > kFlipAbove || d[0] < -kFlipAbove || d[2] > kFlipAbove || d[2] < -kFlipAbove) {
            d[0] = wrapped(rdram, ctx, d[0] + kHalfTurn);
            d[2] = wrapped(rdram, ctx, d[2] + kHalfTurn);
        }
        for (uint32_t a = 0; a < 3; a++) {
            const float now = xlate::read(rdram, bone, BoneRecord::rotation, a);
            // The sum is stored without being wrapped. All three differences are worked out before
            // the first write, so the blend of one angle cannot disturb another.
            xlate::write(rdram, bone, BoneRecord::rotation, a, now + w * d[a]);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000AC80, 0x2F8, func_8000AC80);
