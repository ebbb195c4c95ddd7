// The animation system's set-up and release, the header and info look-ups,
// the stream of each slot (chunks, seek, completions on the one-message
// queue) and the bone-entry decoder, bit for bit against a C version run on
// the console's CPU.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "animation_fixture.h"
#include "file_rom_fixture.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap.h"
#include "game/rom_data.h"
#include "kestrel/external_messages.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"
#include "xlate/pi_dma.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using engine::AnimationGlobals;
using engine::BoneRecord;
using engine::CharacterSlot;
using engine::kAnimationGlobals;
using engine::kAnimationTableWords;
using engine::kCharacterBones;
using engine::kCharacterSlots;
using xlate::test::call;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;
using Form = BoneEntry::Form;

// The look-up tables start at this id: the set-up test reads the header of id n at headers + 4 *
// (n - 2901) and its info at infos + 32 * (n - 2901).
constexpr int32_t kShort = 2901; // 60 bytes of data
// Its data is 3 * 98 + 300 = 594 bytes, which takes several chunks of 128 to stream.
constexpr int32_t kLong = 4000;  // three key frames and 300 bytes more
constexpr int32_t kLast = 5498;
constexpr int32_t kShortFirst = 3500; // bone 1 short, the rest rotation only
// Scratch address for the 24 bytes of the play record, away from the tables and buffers the tests
// read through their own pointers.
constexpr uint32_t kRecord = 0x80100000;

// The animation the streaming tests use. Its turn, kind and frame count are values the look-up and
// play-record tests expect back, so a change here has to be carried over to them.
AnimationFile long_animation() {
    AnimationFile f;
    f.turn = 700;
    f.kind = 21;
    f.top_bit = true;
    f.frames = 7;
    f.key_frames = {test_key_frame(0), test_key_frame(1), test_key_frame(2)};
    for (uint32_t i = 0; i < 300; i++) {
        // Since 7 is odd, 256 bytes in a row are all different, and bytes 128 apart differ too. A
        // chunk copied to the wrong place, or copied twice, therefore shows in the comparison.
        f.extra.push_back(static_cast<uint8_t>(i * 7 + 1));
    }
    return f;
}

// Bone 1 comes first in the key frame and is a short entry, so no absolute entry of this animation
// precedes it. Its position must then rest on one left by an earlier decode.
AnimationFile short_first_animation() {
    AnimationFile f;
    f.frames = 2;
    KeyFrame k = test_key_frame(3);
    for (BoneEntry& e : k) {
        e.form = Form::rotation;
    }
    // This has to follow the loop, which gives every entry the rotation form, this one included.
    k[0].form = Form::short_position;
    k[0].x = -127;
    k[0].y = 0;
    k[0].z = 33;
    f.key_frames = {k};
    return f;
}

// The ROM contents the scene's tests share: four animations, of which only kLong and kLast get an
// info record. The values are picked to be recognisable in the tests' expected bytes.
FileTableWriter animation_files() {
    AnimationFile short_one;
    short_one.turn = 5;
    short_one.kind = 3;
    short_one.frames = 1;
    short_one.extra = Bytes(60, 0x3C);
    AnimationFile last;
    // A negative count shows whether the look-up extends the sign: the test expects 0xFFFFFFFE and
    // not a large positive value.
    last.frames = -2;
    // 1023 and 31 have all ones in ten and five bits, so a mask that is too narrow would lose part
    // of them.
    last.turn = 1023;
    last.kind = 31;
    AnimInfoFields info;
    // The low value and the class share the first byte of the stored info: 0xC above 0xA reads
    // back as 0xCA.
    info.low = 0xA;
    info.animation_class = 0xC;
    info.byte1 = 0x80;
    info.byte2 = 0x42;
    for (uint32_t i = 0; i < 11; i++) {
        info.timing[i] = static_cast<uint8_t>(200 + i);
    }
    info.tail = {0x55, 0x66};
    // The second value of this event lands in byte 23 of the 32-byte info, where the set-up test
    // looks for 17.
    info.events[3] = {4, 17};
    AnimInfoFields other;
    other.animation_class = 3;
    other.byte1 = 0x7F;
    FileTableWriter files;
    add_animations(
        files, {{kShort, short_one}, {kLong, long_animation()}, {kLast, last}, {kShortFirst, short_first_animation()}},
        {{kLong, info}, {kLast, other}});
    return files;
}

// gtest builds a new object for each test, so RDRAM and the files start afresh and a test may
// overwrite slots, buffers or even the ROM. The helpers turn a character number into the addresses
// the engine uses.
class AnimationScene : public testing::Test {
protected:
    // The order matters: func_8000992C reads the animation headers from the ROM and builds the
    // pre-translations from the joint data, so both must be in place before it is called.
    void SetUp() override {
        files = animation_files();
        load_file_rom(ram, files);
        place_animation_data(ram, body_animation_data());
        call(func_8000992C, ram, {});
    }
    // Runs while ram still exists, since the members are destroyed after TearDown.
    void TearDown() override { drain_stream_completions(ram); }

    uint32_t slot(uint32_t n) const { return kCharacterSlots.at(n); }
    uint32_t buffer(uint32_t n) const { return ram.u32(engine::kStreamBuffers.address + 4 * n); }
    uint32_t bone(uint32_t n, uint32_t b) const { return engine::CharacterBones::bones.at(kCharacterBones.at(n), b); }
    // Returns the file as it lies in the ROM, from its start to the start of the next id. The
    // first 4 bytes are the header word, so stream data begins at offset 4, and the end may hold
    // more than the animation itself.
    Bytes file_bytes(int32_t id) const {
        const std::vector<uint8_t> image = files.rom().big_endian();
        const uint32_t start = files.rom_start(static_cast<uint16_t>(id));
        const uint32_t end = files.rom_start(static_cast<uint16_t>(id + 1));
        return Bytes(image.begin() + start, image.begin() + end);
    }

    xlate::test::Rdram ram;
    FileTableWriter files;
};

TEST_F(AnimationScene, SetUpFillsBothTablesTheSlotsAndThePreTranslations) {
    const uint8_t* m = ram.base();
    const std::vector<uint8_t> image = files.rom().big_endian();
    const uint32_t headers = xlate::read(m, kAnimationTableWords.address, engine::AnimationTableWords::headers);
    for (uint32_t i = 0; i < engine::kAnimationCount; i++) {
        const uint32_t at = files.rom_start(static_cast<uint16_t>(2901 + i));
        // The image is a big-endian byte sequence, so the word is put together by hand and does
        // not depend on the byte order of the host.
        const uint32_t want = (uint32_t{image[at]} << 24) | (uint32_t{image[at + 1]} << 16) |
                              (uint32_t{image[at + 2]} << 8) | image[at + 3];
        ASSERT_EQ(ram.u32(headers + 4 * i), want) << "animation " << 2901 + i;
    }
    const uint32_t infos = xlate::read(m, kAnimationTableWords.address, engine::AnimationTableWords::infos);
    // kLong is entry 4000 - 2901 = 1099, so its info starts 1099 * 32 = 35168 bytes into the
    // table.
    const uint32_t entry = infos + 32 * (kLong - 2901);
    EXPECT_EQ(ram.u8(entry), 0xCA);
    EXPECT_EQ(ram.u8(entry + 23), 17);
    EXPECT_EQ(ram.u8(infos + 32 * (kLast - 2901) + 1), 0x7F);

    const AnimationData data = body_animation_data();
    for (uint32_t n = 0; n < 4; n++) {
        SCOPED_TRACE(n);
        const uint32_t s = slot(n);
        EXPECT_EQ(xlate::read(m, s, CharacterSlot::first_update), 1);
        EXPECT_EQ(xlate::read(m, s, CharacterSlot::restart), 0);
        // -1 stands for no animation in the three id and frame fields; 0 would be a valid frame
        // number.
        EXPECT_EQ(xlate::read(m, s, CharacterSlot::streaming), -1);
        EXPECT_EQ(xlate::read(m, s, CharacterSlot::playing), -1);
        EXPECT_EQ(xlate::read(m, s, CharacterSlot::last_decoded), -1);
        const uint32_t queue = CharacterSlot::queue.at(s);
        // The queue holds a single message, kept in the slot itself, and starts out empty.
        EXPECT_EQ(xlate::read(m, queue, kestrel::OSMesgQueue::msg_count), 1);
        EXPECT_EQ(xlate::read(m, queue, kestrel::OSMesgQueue::valid_count), 0);
        EXPECT_EQ(xlate::read(m, queue, kestrel::OSMesgQueue::msg), xlate::address_of(s, CharacterSlot::message));
        EXPECT_NE(buffer(n), 0u);
        // Starts at 1 because the set-up leaves byte 0 of both rows alone; the check after the
        // loop pins that for the ropes.
        for (uint32_t k = 1; k < 8; k++) {
            EXPECT_EQ(ram.s8(engine::kContactRopes.at(n) + k), -1);
            EXPECT_EQ(ram.s8(engine::kContactSides.at(n) + k), 0);
        }
        EXPECT_EQ(ram.u8(engine::kContactRopes.at(n)), 0) << "byte 0 of the rows is not written";
    }
    EXPECT_NE(buffer(0), buffer(1));
    for (uint32_t b = 1; b <= 19; b++) {
        SCOPED_TRACE(b);
        const std::array<float, 16> mtx = ram.floats<16>(engine::kBonePreTranslations.at() + 64 * b);
        // An identity matrix with the bone's joint, negated, as x and y of the translation in
        // elements 12 and 13. Bone b takes joints 2 * b and 2 * b + 1, so bone 1 uses joints[2]
        // and joints[3]; z stays 0.
        const std::array<float, 16> want = {1,
                                            0,
                                            0,
                                            0,
                                            0,
                                            1,
                                            0,
                                            0,
                                            0,
                                            0,
                                            1,
                                            0,
                                            static_cast<float>(-data.joints[2 * b]),
                                            static_cast<float>(-data.joints[2 * b + 1]),
                                            0,
                                            1};
        EXPECT_EQ(mtx, want);
    }
    // The set-up keeps the handle osCartRomInit returned. Calling it again here must give the same
    // one.
    EXPECT_EQ(ram.u32(engine::kStreamCartHandle), xlate::test::call(xlate::os::osCartRomInit, ram, {}).v0_u32());
    EXPECT_EQ(xlate::read(m, kAnimationGlobals.address, AnimationGlobals::sound_events), 1);
}

// The release clears the two table pointers. Getting the same addresses from a second set-up is
// the sign that the blocks went back to the heap: one still held would be expected to push later
// blocks elsewhere.
TEST_F(AnimationScene, ReleaseFreesEveryBlockForTheNextSetUp) {
    // The pointers are copied before the release, which sets them to zero.
    const uint32_t headers = ram.u32(kAnimationTableWords.address);
    const uint32_t infos = ram.u32(kAnimationTableWords.address + 4);
    const uint32_t buffers[4] = {buffer(0), buffer(1), buffer(2), buffer(3)};
    call(func_80009B14, ram, {});
    EXPECT_EQ(ram.u32(kAnimationTableWords.address), 0u);
    EXPECT_EQ(ram.u32(kAnimationTableWords.address + 4), 0u);
    call(func_8000992C, ram, {});
    EXPECT_EQ(ram.u32(kAnimationTableWords.address), headers);
    EXPECT_EQ(ram.u32(kAnimationTableWords.address + 4), infos);
    for (uint32_t n = 0; n < 4; n++) {
        EXPECT_EQ(buffer(n), buffers[n]);
    }
}

TEST_F(AnimationScene, HeaderAndInfoLookUps) {
    EXPECT_EQ(call(func_80009678, ram, regs(kShort)).v0, 1u);
    EXPECT_EQ(call(func_80009678, ram, regs(kLong)).v0, 7u);
    EXPECT_EQ(call(func_80009678, ram, regs(kLast)).v0, sx(0xFFFFFFFE)) << "the count is signed";
    EXPECT_EQ(call(func_800096F4, ram, regs(kLong)).v0, 21u);
    EXPECT_EQ(call(func_800096F4, ram, regs(kLast)).v0, 31u);
    // The turn is a fraction of 1024: 700 / 1024 of a full circle is about 4.295 radians. The
    // product is formed in double and narrowed once, and the result must match exactly.
    EXPECT_EQ(call(func_8000969C, ram, regs(kLong)).f0, static_cast<float>(6.283185307179586 * (700.0 / 1024.0)));
    // This look-up takes a character and not an animation id: it finds the class through the id
    // the slot is streaming, so the test writes that field directly.
    ram.set_u16(slot(2) + CharacterSlot::streaming.offset, kLong);
    EXPECT_EQ(call(func_80009728, ram, regs(2)).v0, 0xCu);
    ram.set_u16(slot(2) + CharacterSlot::streaming.offset, kLast);
    EXPECT_EQ(call(func_80009728, ram, regs(2)).v0, 3u);
    // 6 mod 4 is 2, so this reads the slot just set to kLast and returns class 3.
    EXPECT_EQ(call(func_80009728, ram, regs(6)).v0, 3u) << "a character past the four is taken mod 4";
    // An id outside the animations reads as one of zeros.
    EXPECT_EQ(call(func_80009678, ram, regs(9)).v0, 0u);
}

TEST_F(AnimationScene, PlayRecordTakesTheHeaderAndInfoBytesAndIgnoresIdsUpTo2900) {
    // The 0xEE filling shows which bytes a call writes. An ignored id must leave all 24 as they
    // are.
    ram.fill(kRecord, 24, 0xEE);
    call(func_800097EC, ram, regs(sx(kRecord), 2900));
    EXPECT_EQ(ram.bytes(kRecord, 24), std::vector<uint8_t>(24, 0xEE));
    // 0xFFFF8000 is -32768 when signed and falls under the 2900 limit; compared as unsigned it
    // would pass as a large id.
    call(func_800097EC, ram, regs(sx(kRecord), sx(0xFFFF8000)));
    EXPECT_EQ(ram.bytes(kRecord, 24), std::vector<uint8_t>(24, 0xEE)) << "the id is taken as signed";

    call(func_800097EC, ram, regs(sx(kRecord), kLong));
    // Bytes 0 to 3 hold 0x0AF0 = 2800, four times the header's turn of 700. Byte 4 is the frame
    // count, byte 7 the kind, bytes 8 to 18 the eleven timings and byte 20 the class. The final
    // 0xEE shows that the record ends after 23 bytes.
    const std::vector<uint8_t> want = {0x00, 0x00, 0x0A, 0xF0, 7,   1,   0xA, 21,   200, 201,  202,  203,
                                       204,  205,  206,  207,  208, 209, 210, 0x42, 0xC, 0x55, 0x66, 0xEE};
    EXPECT_EQ(ram.bytes(kRecord, 24), want);
}

// ---- Streaming ---------------------------------------------------------------------

TEST_F(AnimationScene, AnAnimationShorterThanAChunkIsReadWholeByTheFirstChunk) {
    // Reads are counted as a difference from this point, because the set-up has already read from
    // the ROM.
    const uint32_t before = xlate::rom_read_count();
    // func_8000A42C starts a stream and requests its first chunk at once. With 60 bytes of data
    // that chunk is the whole animation, so nothing is left over.
    call(func_8000A42C, ram, regs(1, kShort));
    EXPECT_EQ(xlate::rom_read_count(), before + 1);
    const uint32_t s = slot(1);
    EXPECT_EQ(ram.s16(s + CharacterSlot::streaming.offset), kShort);
    EXPECT_EQ(ram.u32(s + CharacterSlot::bytes_left.offset), 0u);
    EXPECT_EQ(ram.u32(s + CharacterSlot::read_pointer.offset), buffer(1));
    EXPECT_EQ(ram.u32(s + CharacterSlot::write_pointer.offset), buffer(1) + 60);
    EXPECT_EQ(ram.bytes(buffer(1), 60), Bytes(60, 0x3C));
    // func_8000A500 asks for the next chunk. With no bytes left it must neither read the ROM nor
    // move the write pointer, however often it is called.
    for (int i = 0; i < 3; i++) {
        call(func_8000A500, ram, regs(1));
    }
    EXPECT_EQ(xlate::rom_read_count(), before + 1);
    EXPECT_EQ(ram.u32(s + CharacterSlot::write_pointer.offset), buffer(1) + 60);
}

TEST_F(AnimationScene, EachDecodedKeyFrameRequestsTheNextChunkOfAtMost128Bytes) {
    const Bytes data = file_bytes(kLong);
    // 594 bytes. The first chunk leaves 466, and the file's 4-byte header is not counted.
    const uint32_t total = 3 * 98 + 300;
    ASSERT_GE(data.size(), 4 + total);
    const uint32_t s = slot(0);
    call(func_8000A42C, ram, regs(0, kLong));
    EXPECT_EQ(ram.u32(s + CharacterSlot::bytes_left.offset), total - 128);
    // The stream starts after the header word, hence the 4 on top of the 128 bytes already
    // requested.
    EXPECT_EQ(ram.u32(s + CharacterSlot::next_rom.offset), files.rom_start(kLong) + 4 + 128);
    uint32_t requested = 128;
    // After the first chunk 466 bytes remain: three chunks of 128 and one of 82. The two zeros
    // check that further decodes request nothing.
    const uint32_t sizes[] = {128, 128, 128, 82, 0, 0};
    for (uint32_t chunk : sizes) {
        SCOPED_TRACE(requested);
        const uint32_t before = xlate::rom_read_count();
        // The animation has three key frames and this runs six times, so the later calls decode
        // the extra bytes as if they were bones. That is why only the state of the stream is
        // checked here and not the pose.
        call(func_8000ABA0, ram, regs(0));
        EXPECT_EQ(xlate::rom_read_count(), before + (chunk != 0 ? 1 : 0));
        requested += chunk;
        EXPECT_EQ(ram.u32(s + CharacterSlot::write_pointer.offset), buffer(0) + requested);
        EXPECT_EQ(ram.u32(s + CharacterSlot::bytes_left.offset), total - requested);
        // Compares everything received so far, not just the newest chunk, so a chunk that
        // overwrote earlier data is caught as well.
        EXPECT_EQ(ram.bytes(buffer(0), requested), Bytes(data.begin() + 4, data.begin() + 4 + requested));
        const uint32_t mesg = CharacterSlot::request.at(s);
        EXPECT_EQ(ram.u32(mesg + kestrel::OSIoMesg::reply_queue.offset), CharacterSlot::queue.at(s));
    }
    // Completions after the first find the queue full; nothing waits on it.
    kestrel::deliver_external_messages(ram);
    EXPECT_EQ(ram.s32(CharacterSlot::queue.at(s) + kestrel::OSMesgQueue::valid_count.offset), 1);
}

TEST_F(AnimationScene, SeekLoadsTheRestOnceAndFindsTheKeyFrameOfTheFrame) {
    const uint32_t s = slot(3);
    // A leftover frame from before. The seek changes the slot's animation and so has to reset this
    // to -1.
    ram.set_u16(s + CharacterSlot::last_decoded.offset, 5);
    const uint32_t before = xlate::rom_read_count();
    // Seeking needs the data of any frame at hand, so after the first 128 bytes the other 466 are
    // read in one go.
    call(func_8000A2E0, ram, regs(3, kLong, 4));
    EXPECT_EQ(xlate::rom_read_count(), before + 2) << "the first chunk, then the whole rest";
    EXPECT_EQ(ram.s16(s + CharacterSlot::playing.offset), kLong);
    EXPECT_EQ(ram.s16(s + CharacterSlot::last_decoded.offset), -1);
    EXPECT_EQ(ram.u32(s + CharacterSlot::bytes_left.offset), 0u);
    EXPECT_EQ(ram.u32(s + CharacterSlot::write_pointer.offset), buffer(3) + 3 * 98 + 300);
    const Bytes data = file_bytes(kLong);
    EXPECT_EQ(ram.bytes(buffer(3), 3 * 98 + 300), Bytes(data.begin() + 4, data.begin() + 4 + 3 * 98 + 300));
    // Two frames share a key frame: frame 4 is key frame 2, at 2 * 98 = 196 bytes into the buffer.
    EXPECT_EQ(ram.u32(s + CharacterSlot::read_pointer.offset), buffer(3) + 2 * 98);

    struct Seek {
        int32_t frame;
        uint32_t key_frame;
    };
    // The key frame is half the frame number, rounded down, and the frame is held between 0 and
    // the header's count of 7. So 7 gives 3, 8 and 300 also stay at 3, and -5 gives 0. Offset 3 *
    // 98 = 294 is the end of the key frames, where the extra bytes begin.
    const Seek seeks[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {7, 3}, {8, 3}, {300, 3}, {-5, 0}};
    for (const Seek& seek : seeks) {
        SCOPED_TRACE(seek.frame);
        // Set again before each seek: with the id unchanged the value must survive, unlike in the
        // first seek above.
        ram.set_u16(s + CharacterSlot::last_decoded.offset, 1);
        call(func_8000A2E0, ram, regs(3, kLong, sx(static_cast<uint32_t>(seek.frame))));
        EXPECT_EQ(xlate::rom_read_count(), before + 2) << "nothing is left to read";
        EXPECT_EQ(ram.u32(s + CharacterSlot::read_pointer.offset), buffer(3) + 98 * seek.key_frame);
        EXPECT_EQ(ram.s16(s + CharacterSlot::last_decoded.offset), 1) << "the same id keeps its last frame";
    }
}

TEST_F(AnimationScene, KeyFrameDecodingFillsBones1To19AndAdvancesTheReadPointer) {
    // Frame 2 selects key frame 1, so after decoding one key frame the pointer stands at key frame
    // 2.
    call(func_8000A2E0, ram, regs(2, kLong, 2));
    call(func_8000ABA0, ram, regs(2));
    EXPECT_EQ(ram.u32(slot(2) + CharacterSlot::read_pointer.offset), buffer(2) + 2 * 98);
    const KeyFrame k = test_key_frame(1);
    for (uint32_t b = 1; b <= 19; b++) {
        SCOPED_TRACE(b);
        // The key frame has no entry for bone 0, so bone b is entry b - 1.
        const BoneEntry& e = k[b - 1];
        // Raw rotations count 1024 to the turn and are stored in degrees: a raw 512 gives 180. The
        // three angles fill the first 12 bytes of the bone and the position follows.
        EXPECT_EQ(ram.f32(bone(2, b)), static_cast<float>(e.rx * 360.0 / 1024.0));
        EXPECT_EQ(ram.f32(bone(2, b) + 4), static_cast<float>(e.ry * 360.0 / 1024.0));
        EXPECT_EQ(ram.f32(bone(2, b) + 8), static_cast<float>(e.rz * 360.0 / 1024.0));
        // Other forms are left out here because their position is not simply the entry's own
        // values; bone 2 below covers the short form.
        if (e.form == Form::absolute) {
            EXPECT_EQ(ram.floats<3>(bone(2, b) + 12), (std::array<float, 3>{float(e.x), float(e.y), float(e.z)}));
        }
    }
    // Bone 2's short entry follows bone 1's absolute one.
    const BoneEntry& b1 = k[0];
    const BoneEntry& b2 = k[1];
    // A short entry is an offset in half units from the latest absolute position, so a stored 33
    // moves the bone by 16.5.
    EXPECT_EQ(ram.floats<3>(bone(2, 2) + 12),
              (std::array<float, 3>{b1.x + b2.x * 0.5f, b1.y + b2.y * 0.5f, b1.z + b2.z * 0.5f}));
    EXPECT_EQ(ram.f32(bone(2, 0)), 0.0f) << "bone 0 is not animated";
}

TEST_F(AnimationScene, AShortEntryAddsToTheLastAbsolutePositionOfAnySlotAndKeepsIt) {
    call(func_8000A2E0, ram, regs(0, kLong, 0));
    call(func_8000ABA0, ram, regs(0));
    // Bone 13 is the last absolute entry of this key frame, so its position is what remains in the
    // globals, where three floats at offset 4 hold it for the next decode.
    const BoneEntry last_absolute = test_key_frame(0)[12]; // bone 13
    const std::array<float, 3> last = {float(last_absolute.x), float(last_absolute.y), float(last_absolute.z)};
    EXPECT_EQ(ram.floats<3>(kAnimationGlobals.address + 4), last);

    call(func_8000A2E0, ram, regs(1, kShortFirst, 0));
    call(func_8000ABA0, ram, regs(1));
    // Slot 1 builds on the position slot 0 left behind, as the value is shared by the slots. The
    // entry's -127, 0 and 33 add -63.5, 0 and 16.5.
    EXPECT_EQ(ram.floats<3>(bone(1, 1) + 12), (std::array<float, 3>{last[0] - 63.5f, last[1] + 0.0f, last[2] + 16.5f}));
    // Only an absolute entry replaces the stored position; if short ones did too, their offsets
    // would pile up.
    EXPECT_EQ(ram.floats<3>(kAnimationGlobals.address + 4), last);
}

TEST_F(AnimationScene, AStreamNeverRunsPastItsBuffer) {
    // The ROM is exchanged after the set-up, which is not run again. What counts for this test is
    // the length of the new file, 1000 bytes and more beyond the buffer.
    FileTableWriter big = animation_files();
    AnimationFile huge;
    huge.frames = 4;
    huge.extra = Bytes(engine::kStreamBufferBytes + 1000, 0x11);
    add_animations(big, {{kShort, huge}}, {});
    load_file_rom(ram, big);
    call(func_8000A2E0, ram, regs(1, kShort, 0));
    // The length is cut to the buffer size and the surplus is dropped: bytes_left is 0, so later
    // requests do not try to fetch it.
    EXPECT_EQ(ram.u32(slot(1) + CharacterSlot::write_pointer.offset), buffer(1) + engine::kStreamBufferBytes);
    EXPECT_EQ(ram.u32(slot(1) + CharacterSlot::bytes_left.offset), 0u);
}

// Reference input of the blends: the wrap bounds, the transition threshold
// and the heading sector constants (unused here).
std::vector<uint32_t> blend_header(double threshold, uint32_t cases) {
    // The reference program reads its input in a fixed order: seven doubles, then the number of
    // cases. The caller appends the cases themselves afterwards.
    std::vector<uint32_t> input;
    for (double d : {180.0, 360.0, -180.0, 360.0, threshold, 0.0, 1.0}) {
        xlate::test::append_double(input, d);
    }
    input.push_back(cases);
    return input;
}

TEST_F(AnimationScene, InBetweenFramesMoveThePoseAsTheReferenceDoes) {
    const AnimationData data = body_animation_data();
    // A fixed seed gives the same generator sequence on each run, so a failing round and bone can
    // be reproduced with the same build.
    std::mt19937 random(9);
    std::uniform_int_distribution<int> raw(0, 1023), coordinate(-500, 500);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), position(-300.0f, 300.0f);
    // Rotation differences (x, z) of bones 1..5 in the first round: a flip
    // by x alone, by z alone, by both, none at exactly 120, none.
    const float edges[5][2] = {{150.0f, 10.0f}, {10.0f, -150.0f}, {-170.0f, 130.0f}, {120.0f, -120.0f}, {5.0f, 5.0f}};
    constexpr uint32_t kRounds = 30;
    // 30 rounds of 19 bones make 570 cases; the count goes in front, so it must match what the
    // loop appends.
    std::vector<uint32_t> input = blend_header(0.0, kRounds * 19);
    std::vector<uint32_t> got;
    const uint32_t s = slot(0);
    for (uint32_t r = 0; r < kRounds; r++) {
        KeyFrame k;
        for (uint32_t i = 0; i < 19; i++) {
            BoneEntry& e = k[i];
            e.rx = static_cast<uint16_t>(raw(random));
            e.ry = static_cast<uint16_t>(raw(random));
            e.rz = static_cast<uint16_t>(raw(random));
            if (i % 3 == 0) {
                e.form = Form::absolute;
                e.x = static_cast<int16_t>(coordinate(random));
                e.y = static_cast<int16_t>(coordinate(random));
                e.z = static_cast<int16_t>(coordinate(random) / 2);
            }
        }
        Bytes bytes;
        for (const BoneEntry& e : k) {
            const Bytes b = bone_entry_bytes(e);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        // The key frame is written straight into the stream buffer and the read pointer set to it,
        // which leaves the ROM and the chunk logic out of this test.
        ram.set_bytes(buffer(0), bytes);
        ram.set_u32(s + CharacterSlot::read_pointer.offset, buffer(0));
        std::array<std::array<float, 6>, 20> before{};
        for (uint32_t b = 1; b <= 19; b++) {
            const BoneEntry& e = k[b - 1];
            std::array<float, 3> rot = {angle(random), angle(random), angle(random)};
            // Works back from the wanted difference: the present angle is the key frame's angle
            // minus the edge value. With a raw rotation of 0 and an edge of 150, the bone starts
            // at -150.
            if (r == 0 && b <= 5) {
                rot[0] = static_cast<float>(e.rx * 360.0 / 1024.0) - edges[b - 1][0];
                rot[2] = static_cast<float>(e.rz * 360.0 / 1024.0) - edges[b - 1][1];
            }
            const std::array<float, 3> pos = {position(random), position(random), position(random)};
            ram.set_floats(bone(0, b), rot);
            ram.set_floats(bone(0, b) + 12, pos);
            // The call blends the pose in place, so the reference's starting values have to be
            // saved first.
            before[b] = {rot[0], rot[1], rot[2], pos[0], pos[1], pos[2]};
        }
        // The second argument picks the blend factor, which the reference gets as in_between[r %
        // 3]; going up to 29 tests the wrap as well.
        call(func_8000AC80, ram, regs(0, r));
        // An in-between frame looks at the coming key frame without using it up, while
        // func_8000ABA0 moves past it.
        EXPECT_EQ(ram.u32(s + CharacterSlot::read_pointer.offset), buffer(0)) << "the read pointer stays";
        for (uint32_t b = 1; b <= 19; b++) {
            // One case is 15 words in the order the reference reads them: a 0, the factor, old and
            // next rotation, old and next position, and a flag for bones whose parent is bone 0.
            input.push_back(0);
            input.push_back(float_word(data.in_between[r % 3]));
            for (uint32_t a = 0; a < 3; a++) {
                input.push_back(float_word(before[b][a]));
            }
            for (uint32_t a = 0; a < 3; a++) {
                // The next pose is taken from the engine's own memory after the call. This test
                // thus compares the blending alone; the decoding is compared in BoneEntries.
                input.push_back(ram.u32(engine::kNextRotations.address + 12 * (b - 1) + 4 * a));
            }
            for (uint32_t a = 0; a < 3; a++) {
                input.push_back(float_word(before[b][3 + a]));
            }
            for (uint32_t a = 0; a < 3; a++) {
                input.push_back(ram.u32(engine::kNextPositions.address + 12 * (b - 1) + 4 * a));
            }
            input.push_back(data.parents[b] == 0 ? 1 : 0);
            for (uint32_t a = 0; a < 6; a++) {
                got.push_back(ram.u32(bone(0, b) + 4 * a));
            }
        }
    }
    const std::vector<uint32_t> want = xlate::test::run_mips_reference("pose_blend", input);
    // Checked before the loop, whose iterators would otherwise run past the end of a shorter
    // result.
    ASSERT_EQ(want.size(), got.size());
    // A bone has six result words, so i = 690 is result 115: round 6, bone 2.
    for (std::size_t i = 0; i < got.size(); i += 6) {
        ASSERT_EQ(std::vector<uint32_t>(got.begin() + i, got.begin() + i + 6),
                  std::vector<uint32_t>(want.begin() + i, want.begin() + i + 6))
            << "round " << i / 6 / 19 << ", bone " << i / 6 % 19 + 1;
    }
}

TEST_F(AnimationScene, AnOrderEntryThatNamesNoAnimatedBoneIsSkipped) {
    ram.set_u8(rom::kBoneOrder.address + 18, 25); // in place of bone 19
    // Nineteen entries of 4 zero bytes: rotations of 0 and no position data.
    ram.set_bytes(buffer(0), Bytes(19 * 4, 0));
    ram.set_u32(slot(0) + CharacterSlot::read_pointer.offset, buffer(0));
    ram.set_floats(bone(0, 19), std::array<float, 3>{10.0f, 20.0f, 30.0f});
    ram.set_floats(bone(0, 18), std::array<float, 3>{10.0f, 20.0f, 30.0f});
    call(func_8000AC80, ram, regs(0, 0));
    EXPECT_EQ(ram.floats<3>(bone(0, 19)), (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
    // Bone 18 is still blended, halfway from its old angles to 0, which shows that the pass ran
    // and only the replaced entry was skipped.
    EXPECT_EQ(ram.floats<3>(bone(0, 18)), (std::array<float, 3>{5.0f, 10.0f, 15.0f}));
    // The bone matrices skip it as well.
    const uint32_t local19 = engine::EntityNodes::nodes.at(engine::kBodyNodes.at(0), 19) + 0x1C;
    const uint32_t local18 = engine::EntityNodes::nodes.at(engine::kBodyNodes.at(0), 18) + 0x1C;
    // Uses the same bone order, so bone 19's local matrix stays all zeros while bone 18's is
    // filled in.
    call(func_8000A5C4, ram, regs(0));
    EXPECT_EQ(ram.floats<16>(local19), (std::array<float, 16>{}));
    EXPECT_NE(ram.floats<16>(local18), (std::array<float, 16>{}));
}

// A plain TEST and not the AnimationScene fixture, because the fixture's SetUp would already have
// run the set-up successfully.
TEST(AnimationSetUpDeathTest, AFullHeapEndsTheSetUpWithTheRoutineAndSize) {
    xlate::test::Rdram ram;
    load_file_rom(ram, animation_files());
    // Takes blocks of 0x2000 = 8192 bytes until none is left, so the larger 10392 cannot fit
    // either. That size is 2598 words, one for each id from 2901 to 5498.
    while (call(func_800007F4, ram, regs(0x2000)).v0_u32() != 0) {
    }
    EXPECT_EXIT(call(func_8000992C, ram, {}), testing::ExitedWithCode(1),
                "func_8000992C: the heap has no block of 10392 bytes");
}

// ---- Bone entries against the reference --------------------------------------------

TEST(BoneEntries, DecodeBitForBitAsTheReferenceDoes) {
    xlate::test::Rdram ram;
    // Deliberately not 360: the value is written to the ROM constant and also given to the
    // reference, so a decoder with a fixed 360 built in would give different bits.
    constexpr double kUnit = 359.9999;
    ram.set_f64(rom::kRotationUnit.address, kUnit);
    std::mt19937 random(44);
    struct Case {
        BoneEntry entry;
        std::array<float, 3> last;
    };
    std::vector<Case> cases;
    const std::array<BoneEntry, 6> edges = {
        BoneEntry{Form::rotation, 1023, 0, 1023},          BoneEntry{Form::absolute, 0, 512, 1, 1023, -1023, -511},
        BoneEntry{Form::absolute, 1, 2, 3, 0, 0, 0, true}, BoneEntry{Form::short_position, 4, 5, 6, -127, 127, 0, true},
        BoneEntry{Form::short_position, 7, 8, 9, 0, 0, 0}, BoneEntry{Form::absolute, 10, 11, 12, -1, 1, -1},
    };
    for (const BoneEntry& e : edges) {
        // The last position is chosen for rounding: 0.1 has no exact float, and -1e-8 disappears
        // when 63.5 is added to it.
        cases.push_back({e, {0.1f, -1e-8f, 3000.25f}});
    }
    std::uniform_int_distribution<int> rotation(0, 1023), big(-1023, 1023), mid(-511, 511), small(-127, 127);
    std::uniform_real_distribution<float> last(-2000.0f, 2000.0f);
    for (uint32_t i = 0; i < 600; i++) {
        BoneEntry e;
        // Cycles through the three forms, giving 200 random cases of each.
        e.form = static_cast<Form>(i % 3);
        e.rx = static_cast<uint16_t>(rotation(random));
        e.ry = static_cast<uint16_t>(rotation(random));
        e.rz = static_cast<uint16_t>(rotation(random));
        // The ranges follow the form: absolute entries reach 1023 in x and y but 511 in z, the
        // small ones 127.
        if (e.form == Form::absolute) {
            e.x = static_cast<int16_t>(big(random));
            e.y = static_cast<int16_t>(big(random));
            e.z = static_cast<int16_t>(mid(random));
        } else {
            e.x = static_cast<int16_t>(small(random));
            e.y = static_cast<int16_t>(small(random));
            e.z = static_cast<int16_t>(small(random));
        }
        cases.push_back({e, {last(random), last(random), last(random)}});
    }

    std::vector<uint32_t> input;
    xlate::test::append_double(input, kUnit);
    input.push_back(static_cast<uint32_t>(cases.size()));
    for (const Case& c : cases) {
        Bytes b = bone_entry_bytes(c.entry);
        // Entries differ in length, but the reference takes two whole words per case, so shorter
        // ones are filled up with zeros.
        b.resize(8, 0);
        input.push_back((uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3]);
        input.push_back((uint32_t{b[4]} << 24) | (uint32_t{b[5]} << 16) | (uint32_t{b[6]} << 8) | b[7]);
        for (float f : c.last) {
            input.push_back(float_word(f));
        }
    }
    const std::vector<uint32_t> want = xlate::test::run_mips_reference("animation_decode", input);
    // Ten words per case: three of rotation, three of position, three of the stored last position,
    // and the entry's length.
    ASSERT_EQ(want.size(), cases.size() * 10);

    constexpr uint32_t kEntry = 0x80100000, kRot = 0x80100100, kPos = 0x80100200;
    for (std::size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const uint32_t at = kEntry + static_cast<uint32_t>(i % 4); // entries lie at any byte
        ram.set_bytes(at, bone_entry_bytes(c.entry));
        // Written for every case, since an absolute entry decoded before would have replaced it.
        ram.set_floats(kAnimationGlobals.address + 4, c.last);
        // Cleared so that an entry which writes no position reads as zeros and not as the result
        // of the case before.
        ram.fill(kPos, 12, 0);
        // The decoder returns the address after the entry, and the difference from the start is
        // the length compared as the tenth word. This is how a key frame's entries of different
        // lengths can be walked one after another.
        const uint32_t end = call(func_8000AF78, ram, regs(sx(at), sx(kRot), sx(kPos))).v0_u32();
        std::vector<uint32_t> got;
        for (uint32_t a = 0; a < 3; a++) {
            got.push_back(ram.u32(kRot + 4 * a));
        }
        for (uint32_t a = 0; a < 3; a++) {
            got.push_back(ram.u32(kPos + 4 * a));
        }
        for (uint32_t a = 0; a < 3; a++) {
            got.push_back(ram.u32(kAnimationGlobals.address + 4 + 4 * a));
        }
        got.push_back(end - at);
        ASSERT_EQ(got, std::vector<uint32_t>(want.begin() + 10 * i, want.begin() + 10 * (i + 1)));
    }
}

} // namespace

} // namespace brx::test
