// Field by field, the typed records land where the game keeps them: each row
// writes one field through its accessor and names the bytes it must leave in
// host memory at the XORed address, offsets and widths taken from the game's
// own record descriptions rather than from the declarations.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/engine/audio_records.h"
#include "game/engine/frame_records.h"
#include "game/engine/heap_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler_records.h"
#include "game/engine/sound_requests_records.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/serial_records.h"
#include "kestrel/os_records.h"
#include "kestrel/os_task.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {
namespace {

using xlate::write;
using xlate::test::Rdram;

// Each row writes its record at this one address. It is word-aligned, so a field's position within
// its word is the same as that of its offset, and the XOR in check() stays inside the record's own
// words. Less the 0x80000000 base it is host index 0x180000.
constexpr uint32_t kRecord = 0x80180000;

// One field's expectation. The accessor under test is used only in write_field, while offset and
// bytes are spelled out by hand, so a wrong declaration cannot also shift what it is compared
// with. Keep it that way when adding rows: do not derive the offset from the record type.
struct Row {
    const char* field;
    // Receives the base of host memory. The lambdas capture nothing, since kRecord is a
    // namespace-scope constant. For a field of an embedded record, the lambda first turns kRecord
    // into the inner record's address with at() and then writes through the inner type's accessor.
    std::function<void(uint8_t*)> write_field;
    // Counted from the outermost record even when the write goes through an embedded one. The
    // audio frame's task flags are thus 0x08 for the task plus 0x08 for the flags inside it, 0x10
    // in all.
    uint32_t offset;            // from the record's start
    // The list's length decides how many bytes are compared, so give the field's full width. Width
    // errors show up through the byte order: 0x0B0C written as a halfword gives 0B 0C, but written
    // as a word it would start with 00 00. An empty list would compare nothing.
    std::vector<uint8_t> bytes; // big-endian, as the game sees them
};

// Rows are independent of each other, and EXPECT_EQ does not stop at a mismatch, so one run
// reports each wrong byte of each row.
void check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        // All rows share the single EXPECT_EQ below, so the source line of a failure says nothing
        // about which field broke; the trace adds its name to the message.
        SCOPED_TRACE(row.field);
        // A new memory for each row keeps one row's bytes from satisfying another. Rows do
        // overlap: the thread's queue and the message queue's valid count both sit at 0x08 from
        // kRecord.
        Rdram ram;
        row.write_field(ram);
        for (uint32_t i = 0; i < row.bytes.size(); i++) {
            // The game address of the i-th byte, most significant first; it still has to be
            // converted to a host index.
            const uint32_t addr = kRecord + row.offset + i;
            // Host memory holds each 32-bit word with its bytes reversed, and XOR 3 finds a game
            // byte within it. For the thread priority, offset 4 gives index 0x180004 ^ 3 =
            // 0x180007 for the top byte, and the next three bytes are at 0x180006, 0x180005 and
            // 0x180004. Reading bytes directly, not through an accessor, keeps the check
            // independent of the code it tests.
            EXPECT_EQ(ram.base()[(addr - 0x80000000u) ^ 3u], row.bytes[i]) << "byte " << i;
        }
    }
}

// Covers the operating system's thread, message queue, I/O message and task records. Negative and
// multi-byte values make sign and order visible: priority -2 must fill all four bytes as FF FF FF
// FE, while the thread state is a halfword in which queued must be stored as 1.
TEST(RecordLayout, OsRecordsLandAtTheGamesOffsets) {
    using kestrel::OSIoMesg;
    using kestrel::OSMesgQueue;
    using kestrel::OSTaskRecord;
    using kestrel::OSThread;
    // Decimal values are easiest to check in hex: the I/O size 3584 is 0x0E00 and the yield size
    // 3072 is 0x0C00, so each puts its one nonzero byte third in the word.
    check({
        {"thread priority",
         [](uint8_t* r) { write(r, kRecord, OSThread::priority, -2); },
         0x04,
         {0xFF, 0xFF, 0xFF, 0xFE}},
        {"thread queue",
         [](uint8_t* r) { write(r, kRecord, OSThread::queue, 0x80123456u); },
         0x08,
         {0x80, 0x12, 0x34, 0x56}},
        {"thread state queued",
         [](uint8_t* r) { write(r, kRecord, OSThread::state, kestrel::ThreadState::queued); },
         0x10,
         {0x00, 0x01}},
        {"thread id", [](uint8_t* r) { write(r, kRecord, OSThread::id, 11); }, 0x14, {0, 0, 0, 11}},
        {"thread sp", [](uint8_t* r) { write(r, kRecord, OSThread::sp, 0x80044E60u); }, 0x28, {0x80, 0x04, 0x4E, 0x60}},
        {"queue valid count", [](uint8_t* r) { write(r, kRecord, OSMesgQueue::valid_count, 3); }, 0x08, {0, 0, 0, 3}},
        {"queue msg",
         [](uint8_t* r) { write(r, kRecord, OSMesgQueue::msg, 0x800477B0u); },
         0x14,
         {0x80, 0x04, 0x77, 0xB0}},
        {"io type", [](uint8_t* r) { write(r, kRecord, OSIoMesg::type, 0x0B0C); }, 0x00, {0x0B, 0x0C}},
        {"io priority", [](uint8_t* r) { write(r, kRecord, OSIoMesg::priority, 0x5A); }, 0x02, {0x5A}},
        {"io reply queue",
         [](uint8_t* r) { write(r, kRecord, OSIoMesg::reply_queue, 0x8003CA40u); },
         0x04,
         {0x80, 0x03, 0xCA, 0x40}},
        {"io size", [](uint8_t* r) { write(r, kRecord, OSIoMesg::size_bytes, 3584); }, 0x10, {0, 0, 0x0E, 0x00}},
        {"task type",
         [](uint8_t* r) { write(r, kRecord, OSTaskRecord::type, kestrel::kTaskTypeAudio); },
         0x00,
         {0, 0, 0, 2}},
        {"task output size",
         [](uint8_t* r) { write(r, kRecord, OSTaskRecord::output_buff_size, 0x80611234u); },
         0x2C,
         {0x80, 0x61, 0x12, 0x34}},
        {"task yield size",
         [](uint8_t* r) { write(r, kRecord, OSTaskRecord::yield_data_size, 3072); },
         0x3C,
         {0, 0, 0x0C, 0x00}},
    });
}

// Covers heap, scheduler, scene and vertex records. Rows that go through at() pin a sum, the
// embedded record's place plus the field's offset in it, so a failure there can come from either
// type. The OS task type is at 0 in its own record, so its row at 0x10 gives the place of the task
// inside SchedulerTask directly.
TEST(RecordLayout, EngineRecordsLandAtTheGamesOffsets) {
    using namespace brx::engine;
    // Some rows also fix constants. The flags row ORs in 3 and expects 0x43, so TaskFlags::swap
    // has to supply 0x40, and pre_reset has to be 4. Floats are compared by their IEEE bits: 1.5
    // is 3FC00000 and -2.0 is C0000000.
    check({
        {"heap units", [](uint8_t* r) { write(r, kRecord, HeapBlock::units, 0x20000u); }, 0x4, {0, 0x02, 0, 0}},
        {"heap tag",
         [](uint8_t* r) { write(r, kRecord, HeapBlock::tag, kHeapBlockInUseTag); },
         0xC,
         {0xCA, 0xFE, 0x4A, 0xBE}},
        {"scheduler clients",
         [](uint8_t* r) { write(r, kRecord, Scheduler::clients, 0x80040F60u); },
         0x260,
         {0x80, 0x04, 0x0F, 0x60}},
        {"scheduler retrace counter",
         [](uint8_t* r) { write(r, kRecord, Scheduler::retrace_count, 7u); },
         0x27C,
         {0, 0, 0, 7}},
        {"scheduler audio pending",
         [](uint8_t* r) { write(r, kRecord, Scheduler::audio_pending, 1u); },
         0x280,
         {0, 0, 0, 1}},
        {"scheduler command queue count",
         [](uint8_t* r) { write(r, Scheduler::command_queue.at(kRecord), kestrel::OSMesgQueue::msg_count, 8); },
         0x88,
         {0, 0, 0, 8}},
        {"message type",
         [](uint8_t* r) { write(r, kRecord, SchedulerMessage::type, SchedulerMessageType::pre_reset); },
         0x00,
         {0, 4}},
        {"task flags",
         [](uint8_t* r) { write(r, kRecord, SchedulerTask::flags, xlate::bits(TaskFlags::swap) | 3u); },
         0x08,
         {0, 0, 0, 0x43}},
        {"task os type",
         [](uint8_t* r) { write(r, SchedulerTask::task.at(kRecord), kestrel::OSTaskRecord::type, 2u); },
         0x10,
         {0, 0, 0, 2}},
        {"task reply message",
         [](uint8_t* r) { write(r, kRecord, SchedulerTask::reply_message, 0x80400058u); },
         0x54,
         {0x80, 0x40, 0x00, 0x58}},
        {"node layer", [](uint8_t* r) { write(r, kRecord, SceneNode::layer, 0x45); }, 0x18, {0x45}},
        {"node vertex count", [](uint8_t* r) { write(r, kRecord, SceneNode::vertex_count, -3); }, 0x1B, {0xFD}},
        {"node draw matrix 0",
         [](uint8_t* r) { write(r, kRecord, SceneNode::draw_matrix, 0, 1.5f); },
         0x9C,
         {0x3F, 0xC0, 0, 0}},
        {"record depth key",
         [](uint8_t* r) { write(r, kRecord, DrawRecord::depth_key, -2.0f); },
         0x28,
         {0xC0, 0, 0, 0}},
        {"record range slot",
         [](uint8_t* r) { write(r, kRecord, DrawRecord::range_slot, 0x0102); },
         0x2E,
         {0x01, 0x02}},
        {"record matrix slot 1",
         [](uint8_t* r) { write(r, kRecord, DrawRecord::fixed_matrix1, 0, 0x00010002u); },
         0x78,
         {0, 1, 0, 2}},
        {"vertex y", [](uint8_t* r) { write(r, kRecord, RspVertex::y, -2); }, 0x2, {0xFF, 0xFE}},
        {"vertex normal z", [](uint8_t* r) { write(r, kRecord, RspVertex::normal_z, -128); }, 0xE, {0x80}},
        {"vertex intensity", [](uint8_t* r) { write(r, kRecord, RspVertex::intensity, 0xC8); }, 0xF, {0xC8}},
    });
}

// Covers the frame, display list, synthesizer, sample cache, voice, music and bank records. The
// display list buffer and the audio frame both embed a scheduler task followed by its done
// message, so changing the size of SchedulerTask moves the fields behind it in both.
TEST(RecordLayout, FrameAudioAndSoundRecordsLandAtTheGamesOffsets) {
    using namespace brx::engine;
    using brx::audiolib::SynthConfig;
    // Indexed fields are tested past element 0 so that the stride counts too. Oscillator 2 at 0x18
    // means words starting at 0x10, and Instrument::sound(2) at 0x18 likewise means 0x10 + 4 * 2,
    // right behind the two-byte sound count at 0xE.
    check({
        {"frame persp norm", [](uint8_t* r) { write(r, kRecord, FrameRecord::persp_norm, 31); }, 0x8, {0, 31}},
        {"frame clear flag", [](uint8_t* r) { write(r, kRecord, FrameRecord::clear_flag, 1); }, 0xA, {0, 1}},
        {"list task reply queue",
         [](uint8_t* r) { write(r, DisplayListBuffer::task.at(kRecord), SchedulerTask::reply_queue, 0x80040F68u); },
         0x4050,
         {0x80, 0x04, 0x0F, 0x68}},
        {"list done message type",
         [](uint8_t* r) {
             // The type is the message's first field, so this row gives the start of the message
             // itself: 0x4058, which with the message's 32 bytes reaches 0x4078, the 16504
             // asserted as the buffer's size.
             write(r, DisplayListBuffer::done_message.at(kRecord), SchedulerMessage::type,
                   SchedulerMessageType::task_done);
         },
         0x4058,
         {0, 2}},
        {"synth physical voices",
         [](uint8_t* r) { write(r, kRecord, SynthConfig::physical_voices, 36); },
         0x04,
         {0, 0, 0, 36}},
        {"synth heap",
         [](uint8_t* r) { write(r, kRecord, SynthConfig::heap, 0x80044E70u); },
         0x14,
         {0x80, 0x04, 0x4E, 0x70}},
        {"synth effect type", [](uint8_t* r) { write(r, kRecord, SynthConfig::effect_type, 1); }, 0x1C, {1}},
        {"audio frame samples", [](uint8_t* r) { write(r, kRecord, AudioFrame::samples, 368); }, 0x04, {0x01, 0x70}},
        {"audio frame task flags",
         [](uint8_t* r) { write(r, AudioFrame::task.at(kRecord), SchedulerTask::flags, 2u); },
         0x08 + 0x08,
         {0, 0, 0, 2}},
        {"audio frame done message type",
         [](uint8_t* r) {
             // The task starts at 0x08 and takes 88 bytes, which puts the message at 0x60. The
             // next row's done_frame at 0x64 therefore lies inside this message's 32 bytes: it
             // names the message's second word, not separate storage.
             write(r, AudioFrame::done_message.at(kRecord), SchedulerMessage::type, SchedulerMessageType::task_done);
         },
         0x60,
         {0, 2}},
        {"audio frame own address",
         [](uint8_t* r) { write(r, kRecord, AudioFrame::done_frame, 0x80100890u); },
         0x64,
         {0x80, 0x10, 0x08, 0x90}},
        {"cache free list",
         [](uint8_t* r) { write(r, kRecord, SampleCacheState::free, 0x80045320u); },
         0x8,
         {0x80, 0x04, 0x53, 0x20}},
        {"cache line rom",
         [](uint8_t* r) { write(r, kRecord, SampleCacheLine::rom, 0x8EEB60u); },
         0x08,
         {0, 0x8E, 0xEB, 0x60}},
        {"cache line last use",
         [](uint8_t* r) { write(r, kRecord, SampleCacheLine::last_use, 9u); },
         0x0C,
         {0, 0, 0, 9}},
        {"voice handle", [](uint8_t* r) { write(r, kRecord, Voice::handle, kNoSoundHandle); }, 0x0, {0xFF, 0xFF}},
        {"voice pitch", [](uint8_t* r) { write(r, kRecord, Voice::pitch, 0.5f); }, 0x4, {0x3F, 0, 0, 0}},
        {"voice pan", [](uint8_t* r) { write(r, kRecord, Voice::pan, 64); }, 0x8, {64}},
        {"voice priority", [](uint8_t* r) { write(r, kRecord, Voice::priority, 0x7E); }, 0xA, {0x7E}},
        {"music config channels", [](uint8_t* r) { write(r, kRecord, MusicConfig::channels, 16); }, 0x08, {16}},
        {"music config heap",
         [](uint8_t* r) { write(r, kRecord, MusicConfig::heap, 0x80044E70u); },
         0x0C,
         {0x80, 0x04, 0x4E, 0x70}},
        {"music config oscillator 2",
         [](uint8_t* r) { write(r, kRecord, MusicConfig::oscillators, 2, 5u); },
         0x18,
         {0, 0, 0, 5}},
        {"sound config heap",
         [](uint8_t* r) { write(r, kRecord, SoundConfig::heap, 0x80044E70u); },
         0x08,
         {0x80, 0x04, 0x4E, 0x70}},
        {"song count", [](uint8_t* r) { write(r, kRecord, SongTable::count, -1); }, 0x2, {0xFF, 0xFF}},
        {"song length", [](uint8_t* r) { write(r, kRecord, SongEntry::length, 1001u); }, 0x4, {0, 0, 0x03, 0xE9}},
        {"instrument sound count", [](uint8_t* r) { write(r, kRecord, Instrument::sound_count, 3); }, 0xE, {0, 3}},
        {"instrument sound 2",
         [](uint8_t* r) { write(r, kRecord, Instrument::sound(2), 0x80160200u); },
         0x18,
         {0x80, 0x16, 0x02, 0x00}},
        {"sound sample pan", [](uint8_t* r) { write(r, kRecord, BankSound::sample_pan, 0x30); }, 0xC, {0x30}},
        {"request handle", [](uint8_t* r) { write(r, kRecord, SoundRequest::handle, -1); }, 0x4, {0xFF, 0xFF}},
    });
}

// Covers the game's pad record and the controller library's status, pad and serial frame records.
// Many of these fields are single bytes, where a missed XOR would hit a different byte of the same
// word.
TEST(RecordLayout, PadAndControllerRecordsLandAtTheGamesOffsets) {
    using namespace brx::engine;
    using syslib::AccessoryFrame;
    using syslib::ControllerFrame;
    using syslib::ControllerPad;
    using syslib::ControllerStatus;
    // Array rows give the start of the array by subtraction: answer 3 at 7 and address 1 at 5 both
    // mean a start at 4. Accessory data 31 at 37 means data from 6 to 37, with its CRC directly
    // behind at 38.
    check({
        {"pad status",
         [](uint8_t* r) { write(r, kRecord, PadRecord::status, 0x80047934u); },
         0,
         {0x80, 0x04, 0x79, 0x34}},
        {"pad held", [](uint8_t* r) { write(r, kRecord, PadRecord::held, 0x9000); }, 4, {0x90, 0x00}},
        {"pad pressed", [](uint8_t* r) { write(r, kRecord, PadRecord::pressed, 0x1000); }, 6, {0x10, 0x00}},
        {"pad released", [](uint8_t* r) { write(r, kRecord, PadRecord::released, 0x0020); }, 8, {0x00, 0x20}},
        {"pad stick x", [](uint8_t* r) { write(r, kRecord, PadRecord::stick_x, 80); }, 10, {80}},
        {"pad stick y", [](uint8_t* r) { write(r, kRecord, PadRecord::stick_y, -5); }, 11, {0xFB}},
        {"controller status type",
         [](uint8_t* r) { write(r, kRecord, ControllerStatus::type, 0x0500); },
         0,
         {0x05, 0x00}},
        {"controller status bits", [](uint8_t* r) { write(r, kRecord, ControllerStatus::status, 1); }, 2, {1}},
        {"controller status error", [](uint8_t* r) { write(r, kRecord, ControllerStatus::error, 8); }, 3, {8}},
        {"controller pad buttons",
         [](uint8_t* r) { write(r, kRecord, ControllerPad::buttons, 0x8001); },
         0,
         {0x80, 0x01}},
        {"controller pad stick y", [](uint8_t* r) { write(r, kRecord, ControllerPad::stick_y, -128); }, 3, {0x80}},
        {"controller pad error", [](uint8_t* r) { write(r, kRecord, ControllerPad::error, 4); }, 4, {4}},
        {"frame rx", [](uint8_t* r) { write(r, kRecord, ControllerFrame::rx, 0x84); }, 2, {0x84}},
        {"frame answer 3", [](uint8_t* r) { write(r, kRecord, ControllerFrame::answer, 3, 0x7F); }, 7, {0x7F}},
        {"accessory address", [](uint8_t* r) { write(r, kRecord, AccessoryFrame::address, 1, 0x15); }, 5, {0x15}},
        {"accessory data 31", [](uint8_t* r) { write(r, kRecord, AccessoryFrame::data, 31, 0xA5); }, 37, {0xA5}},
        {"accessory data crc", [](uint8_t* r) { write(r, kRecord, AccessoryFrame::data_crc, 0xC3); }, 38, {0xC3}},
    });
}

// Covers the pak handle, its embedded ID block, the note entries and the page table. The ID block
// sits at 12 in the handle, so its bank count at 26 is found at 38; the inverted checksum at 30
// ends the block's fields at 32, which is 44 in the handle, where the label starts.
TEST(RecordLayout, PakRecordsLandAtTheGamesOffsets) {
    using namespace brx::syslib;
    // Page table entries are halfwords, so entry 5 is at 10 and kPageFree must be 3. The checksum
    // at byte 1 is the low byte of entry 0, so writing that entry also overwrites the checksum.
    check({
        {"handle channel", [](uint8_t* r) { write(r, kRecord, PakHandle::channel, 3); }, 8, {0, 0, 0, 3}},
        {"handle id bank count",
         [](uint8_t* r) { write(r, PakHandle::id.at(kRecord), PakIdBlock::bank_count, 1); },
         12 + 26,
         {1}},
        {"handle label 0", [](uint8_t* r) { write(r, kRecord, PakHandle::label, 0, 'N'); }, 44, {'N'}},
        {"handle version", [](uint8_t* r) { write(r, kRecord, PakHandle::version, 0x12); }, 76, {0, 0, 0, 0x12}},
        {"handle first data page",
         [](uint8_t* r) { write(r, kRecord, PakHandle::first_data_page, 5); },
         96,
         {0, 0, 0, 5}},
        {"handle bank count", [](uint8_t* r) { write(r, kRecord, PakHandle::bank_count, 1); }, 100, {1}},
        {"handle active bank", [](uint8_t* r) { write(r, kRecord, PakHandle::active_bank, 0xFF); }, 101, {0xFF}},
        {"id device", [](uint8_t* r) { write(r, kRecord, PakIdBlock::device_id, 0x0001); }, 24, {0x00, 0x01}},
        {"id inverted checksum",
         [](uint8_t* r) { write(r, kRecord, PakIdBlock::inverted_checksum, 0xBEEF); },
         30,
         {0xBE, 0xEF}},
        {"note game code",
         [](uint8_t* r) { write(r, kRecord, NoteEntry::game_code, 0x4E515845u); },
         0,
         {'N', 'Q', 'X', 'E'}},
        {"note company", [](uint8_t* r) { write(r, kRecord, NoteEntry::company_code, 0x3738); }, 4, {0x37, 0x38}},
        {"note start page", [](uint8_t* r) { write(r, kRecord, NoteEntry::start_page, 0x0005); }, 6, {0x00, 0x05}},
        {"note status", [](uint8_t* r) { write(r, kRecord, NoteEntry::status, kNoteWritten); }, 8, {0x02}},
        {"note data sum", [](uint8_t* r) { write(r, kRecord, NoteEntry::data_sum, 0x1234); }, 10, {0x12, 0x34}},
        {"note game name 15", [](uint8_t* r) { write(r, kRecord, NoteEntry::game_name, 15, 0x7A); }, 31, {0x7A}},
        {"page table entry 5",
         [](uint8_t* r) { write(r, kRecord, PakPageTable::entries, 5, kPageFree); },
         10,
         {0x00, 0x03}},
        {"page table checksum", [](uint8_t* r) { write(r, kRecord, PakPageTable::checksum, 0x71); }, 1, {0x71}},
    });
}

// The landed sizes and adjacencies the rest of the game relies on.
static_assert(brx::engine::SceneNode::size == 220);
static_assert(brx::engine::DrawRecord::size == 184);
// 88 is 0x58: the reply message at 0x54 is the last word.
static_assert(brx::engine::SchedulerTask::size == 88);
static_assert(brx::engine::SchedulerMessage::size == 32);
// The active bank is a single byte at 101, so the size includes two more bytes that bring it to a
// multiple of four.
static_assert(brx::syslib::PakHandle::size == 104);
static_assert(kestrel::OSMesgQueue::size == 24);
static_assert(brx::engine::FrameRecord::size == 12);
// 16384 bytes ahead of the task, 88 for the task and 32 for its done message.
static_assert(brx::engine::DisplayListBuffer::size == 16504);
// The task's offset 8, its 88 bytes and the message's 32 add up to 128.
static_assert(brx::engine::AudioFrame::size == 128);
static_assert(brx::engine::SampleCacheLine::size == 20);
static_assert(brx::engine::Voice::size == 12);
static_assert(brx::engine::PadRecord::size == 12);
// Checks the array's base and its stride together, at compile time: record 3 is 36 bytes on, at
// 0x80047B44. A changed PadRecord size would move it.
static_assert(brx::engine::kPadRecordBlock.at(3) == 0x80047B20 + 3 * 12);

} // namespace
} // namespace brx::test
