// The compact sequence reader against songs from the test support's writer:
// event order over tracks, running status, durations, back-references,
// loops rewritten in the song, markers, and the two time conversions
// against a C version run as MIPS code.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/compact_song.h"
#include "testsupport/midi_file.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using xlate::test::call;
using xlate::test::CompactEvent;
using xlate::test::CompactEventType;
using xlate::test::CompactSongWriter;
using xlate::test::CompactTrack;
using xlate::test::regs;
using xlate::test::sx;

// The song, the sequence record, the event, the delta word and the marker have separate areas, so
// a call that fills one leaves the others alone.
constexpr uint32_t kSong = 0x80300000;
constexpr uint32_t kSequence = 0x80200000;
constexpr uint32_t kEvent = 0x80201000;
constexpr uint32_t kDelta = 0x80201100;
constexpr uint32_t kMarker = 0x80202000;
constexpr uint32_t kTickScale = rom::kSequenceTicksScale.address;
constexpr uint32_t kSecondScale = rom::kSequenceSecondsScale.address;

// Drives the reader's routines over its own RDRAM. Load a song first: the other methods work on
// the sequence record that loading sets up. Reading moves that record forward, so two passes over
// a song need a marker or another load.
struct Reader {
    xlate::test::Rdram ram;

    // Copies the song in before opening it. The reader works on this copy, so a loop count it
    // rewrites changes RDRAM and not the caller's vector.
    void load(const std::vector<uint8_t>& song) {
        ram.set_bytes(kSong, song);
        call(func_80015A3C, ram, regs(sx(kSequence), sx(kSong)));
    }
    // The routine returns 1 while an event is left and stores the ticks up to it through the
    // pointer. On false, the delta is whatever the word holds and should not be used.
    bool next_delta(uint32_t* delta) {
        const bool more = call(func_80015E2C, ram, regs(sx(kSequence), sx(kDelta))).v0 == 1;
        *delta = ram.u32(kDelta);
        return more;
    }
    // One event, with only its type's fields taken.
    CompactEvent event() {
        // Clears the record first, so a field the reader does not write shows up as 0 and not as a
        // value from the event before.
        for (uint32_t i = 0; i < AudioEvent::size; i += 4) {
            ram.set_u32(kEvent + i, 0);
        }
        call(func_80015744, ram, regs(sx(kSequence), sx(kEvent)));
        using E = SequenceEvent;
        CompactEvent e;
        e.type = static_cast<CompactEventType>(xlate::read(ram, kEvent, E::type));
        e.delta = static_cast<uint32_t>(xlate::read(ram, kEvent, E::delta));
        // Fields are copied by type, so that those without a meaning for this event keep their
        // defaults and two event lists can be compared whole.
        if (e.type == CompactEventType::midi) {
            e.status = xlate::read(ram, kEvent, E::status);
            e.data1 = xlate::read(ram, kEvent, E::data1);
            e.data2 = xlate::read(ram, kEvent, E::data2);
            // The mask removes the channel: 0x90 to 0x9F are note-ons, the messages that carry a
            // duration here in place of a separate note-off.
            if ((e.status & 0xF0) == 0x90) {
                e.duration = static_cast<uint32_t>(xlate::read(ram, kEvent, E::duration));
            }
        } else if (e.type == CompactEventType::tempo) {
            e.status = xlate::read(ram, kEvent, E::status);
            e.data1 = xlate::read(ram, kEvent, E::data1);
            // The tempo is three bytes, highest first: 07 A1 20 builds up to 0x07A120, or 500000
            // microseconds a quarter.
            for (uint32_t i = 0; i < 3; i++) {
                e.tempo = (e.tempo << 8) | xlate::read(ram, kEvent, E::tempo, i);
            }
        }
        return e;
    }
    // Alternately delta and event while there is one, as the player reads.
    std::vector<CompactEvent> read_all(size_t limit = 1000) {
        std::vector<CompactEvent> out;
        uint32_t delta = 0;
        // The limit is tested first, so at the limit the reader is not asked again and stays just
        // after the last event returned. The delta announced before an event has to match the one
        // stored in it.
        while (out.size() < limit && next_delta(&delta)) {
            out.push_back(event());
            EXPECT_EQ(out.back().delta, delta) << "event " << out.size() - 1;
        }
        return out;
    }
    // Takes one byte of track t below the level of events, with back-references already resolved,
    // so a test can check the copying by itself.
    uint8_t track_byte(uint32_t t) { return static_cast<uint8_t>(call(func_80015620, ram, regs(sx(kSequence), t)).v0); }
    // Becomes 0 once no track has anything left to play.
    uint32_t valid() const { return xlate::read(ram, kSequence, CompactSequence::valid_tracks); }
};

// Prints one event per line for failure messages; snprintf cuts a line that would pass the
// buffer's 96 bytes.
std::string describe(const std::vector<CompactEvent>& events) {
    std::string s;
    for (const CompactEvent& e : events) {
        char line[96];
        std::snprintf(line, sizeof line, "{type %d delta %u %02X %02X %02X dur %u tempo %u}\n",
                      static_cast<int>(e.type), e.delta, e.status, e.data1, e.data2, e.duration, e.tempo);
        s += line;
    }
    return s;
}

// One song with the writer's two encoding switches. The build functions are lambdas without
// captures, which is what lets them convert to a plain function pointer.
struct SongCase {
    const char* name;
    bool running_status;
    bool back_references;
    void (*build)(CompactSongWriter&);
};

// The songs vary the encoding as well as the music. In the 0xFE case, duration 0x3F7E is stored in
// 7-bit groups as 0xFE 0x7E, so a data byte equals the back-reference mark and has to be escaped.
const SongCase kSongs[] = {
    {"two tracks on one tick: the lower first, then delta 0", true, false,
     [](CompactSongWriter& w) {
         // Track 3 is written first, yet track 1 must be read first on tick 10, so the order
         // follows the track number. The three notes there have deltas 10, 0 and 0.
         w.track(3).note(10, 1, 60, 100, 48).end(5);
         w.track(1).note(10, 0, 64, 90, 24).note(0, 0, 67, 90, 24).end(20);
     }},
    {"running status, programme change, pressure and bend", true, false,
     [](CompactSongWriter& w) {
         // Duration 96 fits one 7-bit group while 200000 needs three. Messages 0xC1 and 0xD1 have
         // one data byte, 0xE1 and 0xB1 two.
         w.track(0)
             .note(0, 0, 0x3C, 0x64, 96)
             .note(0, 0, 0x3E, 0x64, 200000)
             .message(4, 0xC1, 0x05)
             .message(0, 0xD1, 0x40)
             .message(1, 0xE1, 0x00, 0x40)
             .message(1, 0xB1, 7, 100)
             .end(0);
     }},
    {"every status written", false, false,
     [](CompactSongWriter& w) {
         // Covers the edges: duration 0, the last of the 16 tracks, and 0x0FFFFFFF, the largest
         // value four 7-bit groups can hold.
         w.track(0).note(0, 2, 50, 1, 1).note(3, 2, 52, 2, 0).end(1);
         w.track(15).tempo(2, 0x07A120).note(0, 2, 55, 3, 0x0FFFFFFF).end(0);
     }},
    {"tempo bytes and durations holding 0xFE", true, false,
     [](CompactSongWriter& w) { w.track(2).tempo(0, 0xFEFEFE).note(0xFE, 4, 0x40, 0x50, 0x3F7E).end(0); }},
    {"repeated bars as back-references", true, true,
     [](CompactSongWriter& w) {
         // Forty equal bars give the writer earlier bytes to refer back to; the control message
         // and the second track then check that reading goes on correctly after the copies.
         CompactTrack& t = w.track(0);
         for (int bar = 0; bar < 40; bar++) {
             t.note(12, 0, 60, 100, 11).note(12, 0, 64, 100, 11).note(12, 0, 67, 100, 11);
         }
         t.message(1, 0xB0, 64, 127).end(3);
         w.track(5).tempo(7, 600000).note(0, 9, 36, 127, 6).note(400, 9, 38, 127, 6).end(0);
     }},
};

TEST(CompactSequence, SongsFromTheWriterGiveTheWritersEventList) {
    for (const SongCase& c : kSongs) {
        SCOPED_TRACE(c.name);
        CompactSongWriter w(96);
        w.set_running_status(c.running_status);
        w.set_back_references(c.back_references);
        c.build(w);
        Reader r;
        r.load(w.bytes());
        const auto expected = w.events();
        const auto got = r.read_all();
        EXPECT_EQ(got, expected) << "read:\n" << describe(got) << "written:\n" << describe(expected);
        // Stops here on an empty list, because back() on the next line needs an element.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().type, CompactEventType::end);
        EXPECT_EQ(r.valid(), 0u);
        uint32_t delta = 0;
        // A finished sequence keeps answering that nothing is left.
        EXPECT_FALSE(r.next_delta(&delta));
    }
}

TEST(CompactSequence, BackReferencesCountFromTheirFirstByte) {
    auto bars = [](bool copies) {
        CompactSongWriter w(48);
        w.set_back_references(copies);
        CompactTrack& t = w.track(0);
        for (int bar = 0; bar < 20; bar++) {
            t.note(12, 0, 60, 100, 11).note(12, 0, 64, 100, 11).note(12, 0, 67, 100, 11);
        }
        t.end(0);
        return w.bytes();
    };
    // With 20 equal bars the copies must save more than a quarter of the size; otherwise the song
    // tests could pass without a back-reference being written.
    EXPECT_LT(bars(true).size(), bars(false).size() * 3 / 4) << "the writer's copies replace the repeated bars";

    // Hand-made track bytes: 16 plain bytes, then the three forms.
    Reader r;
    // The header is 0x44 bytes: sixteen big-endian track offsets, then the division at 0x40. An
    // offset of 0 means no track, so only track 0 exists here.
    std::vector<uint8_t> song(0x44, 0);
    song[3] = 0x44; // track 0 at 0x44
    song[0x43] = 96;
    // The leading 0x00 is the first event's delta, which opening the song already consumes; the
    // first byte read below is therefore 0x10, at +1.
    const std::vector<uint8_t> track = {0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18,
                                        0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0xFE, 0xFE, 0xFE, 0x00,
                                        0x10, 0x03, 0x77, 0xFE, 0x00, 0x16, 0x00, 0x55};
    song.insert(song.end(), track.begin(), track.end());
    // The padding matters: the 256-byte copy runs from +1 to +0x100, far past the 28 track bytes,
    // and its tail must be a known value.
    song.resize(0x44 + 0x200, 0xEE);
    r.load(song);
    for (uint8_t b = 0x10; b <= 0x1E; b++) {
        ASSERT_EQ(r.track_byte(0), b);
    }
    EXPECT_EQ(r.track_byte(0), 0xFE) << "0xFE 0xFE is one byte";
    // 0xFE 0x00 0x10 0x03 at +0x12: three bytes from 16 before.
    EXPECT_EQ(r.track_byte(0), 0x11);
    // The distance counts from the 0xFE itself: +0x12 less 0x10 is +2, where 0x11, 0x12 and 0x13
    // lie. After three bytes, reading resumes behind the reference, at 0x77.
    EXPECT_EQ(r.track_byte(0), 0x12);
    EXPECT_EQ(r.track_byte(0), 0x13);
    EXPECT_EQ(r.track_byte(0), 0x77);
    // n = 0 at +0x17: 256 bytes from 0x16 before.
    std::vector<uint8_t> copied;
    for (int i = 0; i < 256; i++) {
        copied.push_back(r.track_byte(0));
    }
    // +0x17 less 0x16 is +1, the byte 0x10. Items 15 and 16 are the 0xFE pair at +0x10 and +0x11,
    // which would be one byte outside a copy.
    EXPECT_EQ(copied[0], 0x10);
    EXPECT_EQ(copied[15], 0xFE);
    EXPECT_EQ(copied[16], 0xFE) << "bytes of a copy are literal";
    EXPECT_EQ(copied[255], 0xEE);
    EXPECT_EQ(r.track_byte(0), 0x55) << "the copy ended after 256 bytes";
}

TEST(CompactSequence, LoopCountsAreRewrittenInTheSong) {
    // The count is the number of jumps still to make, and the restore value is written back when
    // the loop is left. (3, 1) jumps once and leaves 3, (2, 0) does not jump and leaves 2, and
    // 0xFF repeats without end and stays as it is.
    struct LoopCase {
        uint8_t restore, count;
        int jumps;
        uint8_t count_after;
    };
    for (const LoopCase c :
         {LoopCase{2, 2, 2, 2}, LoopCase{3, 1, 1, 3}, LoopCase{2, 0, 0, 2}, LoopCase{5, 0xFF, 10, 0xFF}}) {
        SCOPED_TRACE(testing::Message() << "loop (" << int(c.restore) << ", " << int(c.count) << ")");
        CompactSongWriter w(96);
        w.track(0).note(0, 0, 40, 100, 5).loop_start(1).note(2, 0, 41, 100, 5).loop_end(3, c.restore, c.count).end(4);
        w.track(1).note(1, 1, 50, 100, 5).end(200);
        const auto bytes = w.bytes();
        Reader r;
        r.load(bytes);
        // The endless loop has to be cut off: three events come before its body (two notes and the
        // loop start), then two per pass, so 23 events cover ten passes.
        const size_t limit = c.count == 0xFF ? 3 + 2 * 10 : 1000;
        const auto got = r.read_all(limit);
        EXPECT_EQ(got, w.events(limit)) << describe(got);
        if (c.count != 0xFF) {
            int passes = 0;
            for (const CompactEvent& e : got) {
                // Adds 1 for a loop end and 0 for other events.
                passes += e.type == CompactEventType::loop_end;
            }
            // The loop end is also read on the pass that falls through, so two jumps give three
            // loop ends.
            EXPECT_EQ(passes, c.jumps + 1);
            EXPECT_EQ(got.back().type, CompactEventType::end);
        }
        // The count byte sits 2 + 1 bytes into the loop end's six.
        uint32_t count_at = 0;
        // Looks past the header for the loop end's mark 0xFF 0x2D. The restore byte follows it and
        // then the count, hence i + 3.
        for (uint32_t i = 0x44; i + 1 < bytes.size(); i++) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0x2D) {
                count_at = kSong + i + 3;
                break;
            }
        }
        // Zero means the mark was not found; an address inside the song cannot be zero.
        ASSERT_NE(count_at, 0u);
        // Reads RDRAM and not the vector, since the rewrite happens in the loaded copy.
        EXPECT_EQ(r.ram.u8(count_at), c.count_after);
        EXPECT_EQ(r.ram.u8(count_at - 1), c.restore);
    }
}

TEST(CompactSequence, MarkersSaveRestoreAndFindATick) {
    CompactSongWriter w(96);
    // On a common clock the events fall at ticks 10, 15, 20, 30, 40 and 45, with track 4 giving
    // those at 15 and 45.
    w.track(0).note(10, 0, 60, 100, 5).note(10, 0, 62, 100, 5).note(10, 0, 64, 100, 5).end(10);
    w.track(4).note(15, 4, 70, 100, 5).end(30);
    Reader r;
    r.load(w.bytes());
    const auto all = w.events();
    const auto first_two = r.read_all(2);
    // Saved after two events, so the marker stands at tick 15 with four events to come.
    call(func_800154E0, r.ram, regs(sx(kSequence), sx(kMarker)));
    const auto rest = r.read_all();
    // Reading to the end leaves the tick count at the last event, track 4's end: 15 + 30 = 45.
    EXPECT_EQ(call(func_80015CBC, r.ram, regs(sx(kSequence))).v0_u32(), 45u);
    call(func_80015580, r.ram, regs(sx(kSequence), sx(kMarker)));
    EXPECT_EQ(r.read_all(), rest) << "restored to the saved position";
    std::vector<CompactEvent> joined = first_two;
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, all);

    // A marker at tick 20: the position just before the event at tick 20.
    call(func_80015B50, r.ram, regs(sx(kSequence), sx(kMarker), 20));
    // The count is that of the last event before tick 20. The sequence was already at its end when
    // the marker was asked for, so the search does not depend on the current position.
    EXPECT_EQ(r.ram.u32(kMarker + SequenceMarker::tick_count.offset), 15u);
    call(func_80015580, r.ram, regs(sx(kSequence), sx(kMarker)));
    const auto from_20 = r.read_all();
    ASSERT_FALSE(from_20.empty());
    EXPECT_EQ(from_20.front().data1, 62);
    // The events at ticks 10 and 15 are skipped, which leaves four of six.
    EXPECT_EQ(from_20.size(), all.size() - 2);
}

TEST(CompactSequence, TracksLeadingOutsideRdramEndThere) {
    CompactSongWriter w(96);
    w.track(0).note(5, 0, 60, 100, 5).end(0);
    w.track(1).note(1, 1, 61, 100, 5).end(0);
    std::vector<uint8_t> song = w.bytes();
    // Offsets are four bytes with the highest first, so byte 4 is the top byte of track 1's
    // offset.
    song[4 + 0] = 0x7F; // track 1 offset 0x7F0000xx: past the console's RDRAM
    Reader r;
    r.load(song);
    EXPECT_EQ(r.valid(), 1u) << "the track is left out";
    const auto got = r.read_all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.back().type, CompactEventType::end);

    // A back-reference 0xFDFF before a track near the start of RDRAM leads
    // below it: nothing is read there, and the track ends at its next event.
    std::vector<uint8_t> low(0x44, 0);
    // The song goes to 0x80000100, so its track starts at 0x80000144 and the reference at
    // 0x80000145. Going back 0xFDFF from there ends below 0x80000000.
    low[3] = 0x44;
    low[0x43] = 1;
    low.insert(low.end(), {0x00, 0xFE, 0xFD, 0xFF, 0x04});
    r.ram.set_bytes(0x80000100, low);
    // Opened directly, because load places its song at kSong, too far up for the reference to
    // leave RDRAM.
    call(func_80015A3C, r.ram, regs(sx(kSequence), sx(0x80000100)));
    const auto low_events = r.read_all();
    ASSERT_EQ(low_events.size(), 2u);
    EXPECT_EQ(low_events[0].status, 0);
    EXPECT_EQ(low_events[1].type, CompactEventType::end);
    EXPECT_EQ(r.valid(), 0u);
}

TEST(CompactSequence, DivisionIsUnsigned) {
    Reader r;
    std::vector<uint8_t> song(0x44, 0);
    // Sets the top bit of the division, 0x80000000. Read as unsigned it is 2147483648 and a tick
    // is a tiny positive part of a quarter; read as signed the result would be negative.
    song[0x40] = 0x80;
    r.load(song);
    EXPECT_EQ(xlate::read(r.ram, kSequence, CompactSequence::quarters_per_tick),
              static_cast<float>(1.0 / static_cast<double>(2147483648.0f)));
    EXPECT_EQ(r.valid(), 0u);
}

TEST(CompactSequence, TimeConversionsAgreeWithTheReference) {
    // The two scales differ slightly, so a conversion that used the wrong one would give other
    // results.
    constexpr double kTicks = 1000000.0;
    constexpr double kSeconds = 999999.5;
    struct Case {
        uint32_t division;
        float seconds;
        uint32_t tempo;
        int32_t ticks;
    };
    // Besides ordinary songs, the cases take a division above the signed range, negative seconds
    // and ticks, the largest tick count, and a tempo of 1.
    const Case cases[] = {{96, 1.0f, 500000, 192},      {480, 0.3333f, 600000, 7},   {0x80000001u, 2.5f, 1, -1},
                          {120, -0.75f, 400000, 12345}, {1, 5000.0f, 1, 0x7FFFFFFF}, {384, 1e-6f, 0xFFFFFF, -96}};
    std::vector<uint32_t> in;
    xlate::test::append_double(in, kTicks);
    xlate::test::append_double(in, kSeconds);
    // The reference takes two four-word requests per case after the scales: 0 for seconds to ticks
    // and 1 for ticks to seconds. Case i therefore has its answers at 2i and 2i + 1.
    for (const Case& c : cases) {
        in.insert(in.end(), {0, c.division, xlate::test::float_word(c.seconds), c.tempo});
        in.insert(in.end(), {1, c.division, static_cast<uint32_t>(c.ticks), c.tempo});
    }
    const auto out = xlate::test::run_mips_reference("sequence_time", in);
    ASSERT_EQ(out.size(), 2 * std::size(cases));

    Reader r;
    // These must be the values sent to the reference, since the library reads its scales from
    // RDRAM.
    r.ram.set_f64(kTickScale, kTicks);
    r.ram.set_f64(kSecondScale, kSeconds);
    for (size_t i = 0; i < std::size(cases); i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        std::vector<uint8_t> song(0x44, 0);
        for (int b = 0; b < 4; b++) {
            // Stores the division with the highest byte first: 480 becomes 00 00 01 E0.
            song[0x40 + b] = static_cast<uint8_t>(c.division >> (24 - 8 * b));
        }
        r.load(song);
        EXPECT_EQ(
            call(func_80015CC4, r.ram, regs(sx(kSequence), xlate::test::float_word(c.seconds), sx(c.tempo))).v0_u32(),
            out[2 * i]);
        const float seconds =
            call(func_80015DC0, r.ram, regs(sx(kSequence), sx(static_cast<uint32_t>(c.ticks)), sx(c.tempo))).f0;
        // Compares bit patterns, so a difference in the last bit of rounding fails the test.
        EXPECT_EQ(std::bit_cast<uint32_t>(seconds), out[2 * i + 1]);
    }
}

// The test support's standard MIDI file writer, byte for byte.
TEST(MidiFileWriter, WritesAFormatZeroFileWithRunningStatusAndMetaEvents) {
    xlate::test::MidiFileWriter w(480);
    w.message(0, 0x90, 0x3C, 0x64).message(0x80, 0x90, 0x3E, 0x64).message(0, 0xC5, 7);
    w.tempo(0x3FFF, 500000).message(1, 0xC5, 8).end(0);
    // The track length 26 counts the bytes after it, end event included: 4 + 4 + 3 + 8 + 3 + 4.
    const std::vector<uint8_t> expected = {
        'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,  0,    0,    1,    0x01,
        0xE0, 'M',  'T',  'r',  'k',  0,    0,    0,    26, 0x00, 0x90, 0x3C, 0x64, // status written
        0x81, 0x00, 0x3E, 0x64,                         // delta 128 in two bytes, running status
        0x00, 0xC5, 0x07,                               // one data byte
        0xFF, 0x7F, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo 500000 after 0x3FFF ticks
        0x01, 0xC5, 0x08,                               // the status again after a meta event
        0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(w.bytes(), expected);
}

} // namespace

} // namespace brx::audiolib::test
