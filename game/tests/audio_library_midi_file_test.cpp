// The MIDI-file reader on format-0 files from the test support's writer:
// messages with and without running status, one-byte messages, tempo and
// other meta events, the delta peek, bad headers, markers and the time
// conversions; and one song read as a MIDI file and as its compacted form.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/audio_library/midi_sequence_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/compact_song.h"
#include "testsupport/midi_file.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::audiolib::test {

namespace {

using xlate::test::call;
using xlate::test::CompactEvent;
using xlate::test::CompactEventType;
using xlate::test::CompactSongWriter;
using xlate::test::MidiFileWriter;
using xlate::test::regs;
using xlate::test::sx;

// The records sit 256 bytes apart and the two song images 64 KiB apart, so one RAM can hold a MIDI
// sequence and a compact sequence with their files at once. A song grown past 64 KiB would run
// into kCompact.
constexpr uint32_t kSequence = 0x80250000;
constexpr uint32_t kEvent = 0x80250100;
constexpr uint32_t kMarker = 0x80250200;
constexpr uint32_t kWord = 0x80250300;
constexpr uint32_t kFile = 0x80300000;
constexpr uint32_t kCompact = 0x80310000;
constexpr uint32_t kCompactSequence = 0x80250400;

// One sequence over one file in its own RAM. The constructor copies the bytes to kFile and sets up
// the record at kSequence; after that each next() moves the same record on, so the tests depend on
// the order of their calls. It keeps the file bytes because several tests compare positions with
// kFile plus their count.
struct Reader {
    xlate::test::Rdram ram;
    xlate_context ctx = xlate::test::make_context();
    std::vector<uint8_t> file;

    explicit Reader(std::vector<uint8_t> bytes) : file(std::move(bytes)) {
        ram.set_bytes(kFile, file);
        // The byte count goes in beside the address. It gives the reader an end even when the
        // track has no end event, which the marker tests rely on.
        call(func_80026288, ram, ctx, regs(sx(kSequence), sx(kFile), static_cast<uint32_t>(file.size())));
    }
    uint32_t track_start() const { return xlate::read(ram, kSequence, MidiSequence::track_start); }
    uint32_t position() const { return xlate::read(ram, kSequence, MidiSequence::position); }
    // Reads one event and moves the sequence on. The record at kEvent is overwritten by each call,
    // so the fields are copied out before returning.
    CompactEvent next() {
        call(func_80025DD4, ram, ctx, regs(sx(kSequence), sx(kEvent)));
        return as_compact(ram, kEvent);
    }
    // Turns the event record at any address into a value that can be compared whole. It is static
    // and takes the address so that the compact reader's events go through the same conversion.
    // Duration is left at its default, since a MIDI file has none; the compact side adds it
    // itself.
    static CompactEvent as_compact(const uint8_t* ram, uint32_t e) {
        CompactEvent out;
        out.type = static_cast<CompactEventType>(xlate::read(ram, e, SequenceEvent::type));
        out.delta = static_cast<uint32_t>(xlate::read(ram, e, SequenceEvent::delta));
        out.status = xlate::read(ram, e, SequenceEvent::status);
        out.data1 = xlate::read(ram, e, SequenceEvent::data1);
        if (out.type == CompactEventType::tempo) {
            // The tempo is stored high byte first: 07, A1, 20 builds up as 0x07, 0x07A1, 0x07A120.
            for (uint32_t i = 0; i < SequenceEvent::tempo.count; i++) {
                out.tempo = (out.tempo << 8) | xlate::read(ram, e, SequenceEvent::tempo, i);
            }
        } else if (out.type == CompactEventType::midi) {
            out.data2 = xlate::read(ram, e, SequenceEvent::data2);
        } else {
            // For the other types, the end of track among them, only type and delta are compared.
            // Clearing these two lets an expected end event be written with nothing but its delta.
            out.status = 0;
            out.data1 = 0;
        }
        return out;
    }
};

// An expected channel message. Leaving out data2 gives 0, which is what a message with a single
// data byte has to read as.
CompactEvent midi(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2 = 0) {
    return {.type = CompactEventType::midi, .delta = delta, .status = status, .data1 = data1, .data2 = data2};
}

// Follows one track through each kind of event and checks what the record keeps between calls. The
// division is held both as ticks per quarter and as its reciprocal, so the two must agree for 480.
TEST(MidiFileReader, EventsWithRunningStatusOneByteMessagesAndMeta) {
    MidiFileWriter w(480);
    w.message(0, 0x90, 0x3C, 100)
        .message(10, 0x90, 0x40, 90) // written without its status
        .message(5, 0xC5, 7)         // one data byte
        .message(0, 0xD2, 33)
        .message(3, 0xB0, 7, 100)
        .tempo(20, 0x07A120)
        .end(4);
    Reader r(w.bytes());
    ASSERT_NE(r.track_start(), 0u);
    EXPECT_EQ(xlate::read(r.ram, kSequence, MidiSequence::division), 480);
    EXPECT_EQ(xlate::read(r.ram, kSequence, MidiSequence::quarters_per_tick), 1.0f / 480.0f);
    const std::vector<CompactEvent> expected{
        midi(0, 0x90, 0x3C, 100),
        midi(10, 0x90, 0x40, 90),
        midi(5, 0xC5, 7),
        midi(0, 0xD2, 33),
        midi(3, 0xB0, 7, 100),
        {.type = CompactEventType::tempo, .delta = 20, .status = 0xFF, .data1 = 0x51, .tempo = 0x07A120},
        {.type = CompactEventType::end, .delta = 4},
    };
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(r.next(), expected[i]) << "event " << i;
        // The second note-on has no status byte in the file, so the 0x90 seen here must have been
        // carried over from the first one.
        if (i == 1) {
            EXPECT_EQ(xlate::read(r.ram, kSequence, MidiSequence::running_status), 0x90);
        }
    }
    // The record's ticks are the sum of the deltas read so far: 0 + 10 + 5 + 0 + 3 + 20 + 4 = 42.
    // The getter below must give the same number.
    EXPECT_EQ(xlate::read(r.ram, kSequence, MidiSequence::ticks), 42);
    EXPECT_EQ(xlate::read(r.ram, kSequence, MidiSequence::running_status), 0) << "reset by the meta events";
    EXPECT_EQ(call(func_80025D78, r.ram, r.ctx, regs(sx(kSequence))).v0_u32(), 42u);
}

TEST(MidiFileReader, AfterATempoADataByteTakesStatusZero) {
    // A hand-made track: a tempo, then a message without a status.
    MidiFileWriter w(96);
    w.tempo(0, 500000).end(0);
    std::vector<uint8_t> bytes = w.bytes();
    const size_t end_at = bytes.size() - 4; // delta, FF 2F 00
    // The three bytes are a delta of 0 and two data bytes, put in front of the end event. The
    // writer is bypassed because the message has no status to run on.
    bytes.insert(bytes.begin() + static_cast<long>(end_at), {0x00, 0x3C, 0x40});
    // Byte 21 is the lowest byte of the big-endian length. Changing it alone is enough while the
    // sum stays below 256; here the length goes from 11 to 14.
    bytes[21] = static_cast<uint8_t>(bytes[21] + 3); // the track chunk's length
    Reader r(bytes);
    EXPECT_EQ(r.next().type, CompactEventType::tempo);
    // The tempo cleared the running status, so 0x3C is taken as the first data byte of a message
    // whose status is 0, not as part of the note-on family.
    EXPECT_EQ(r.next(), midi(0, 0x00, 0x3C, 0x40));
}

TEST(MidiFileReader, OtherMetaEventsAreSkippedWithTheirData) {
    MidiFileWriter w(96);
    w.message(0, 0x90, 60, 100).end(8);
    std::vector<uint8_t> bytes = w.bytes();
    // A track name (FF 03, length 4) and a time signature between them.
    const std::vector<uint8_t> metas{0x02, 0xFF, 0x03, 0x04, 'B',  'R',  'X',  '!',  0x01, 0xFF,
                                     0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x03, 0x3C, 0x00};
    // 22 is the first byte of track data, after the 14-byte file header and the 8-byte chunk
    // header. The 4 steps over the first message, a delta and three bytes, so the new events land
    // between it and the end event.
    bytes.insert(bytes.begin() + 22 + 4, metas.begin(), metas.end());
    // The 8 bytes of the track grow by the 19 inserted ones to 27, which still fits in the low
    // byte.
    bytes[21] = static_cast<uint8_t>(bytes[21] + metas.size());
    Reader r(bytes);
    EXPECT_EQ(r.next(), midi(0, 0x90, 60, 100));
    // The two skipped events have deltas 2 and 1 and the message has 3, so it reports 6. Its
    // status is 0 because the meta events reset the running status left by the note-on.
    EXPECT_EQ(r.next(), midi(6, 0x00, 0x3C, 0x00)) << "the deltas of the skipped ones are counted in";
    EXPECT_EQ(xlate::read(r.ram, kSequence, MidiSequence::ticks), 6);
    EXPECT_EQ(r.next(), (CompactEvent{.type = CompactEventType::end, .delta = 8}));
}

TEST(MidiFileReader, ThePeekLeavesThePointerAndEndsAtTheFilesEnd) {
    MidiFileWriter w(96);
    // A delta of 200 needs two bytes in the variable-length form, 0x81 0x48, so the peek has to
    // read past one byte and still leave the position where it was.
    w.message(200, 0x90, 60, 100).end(0);
    Reader r(w.bytes());
    const uint32_t at = r.position();
    EXPECT_EQ(call(func_800261B0, r.ram, r.ctx, regs(sx(kSequence), sx(kWord))).v0_u32(), 1u);
    EXPECT_EQ(r.ram.u32(kWord), 200u);
    EXPECT_EQ(r.position(), at);
    r.next();
    r.next();
    // A pattern no delta in this file could give. At the file's end the peek returns 0 and must
    // leave the word alone, so the pattern has to survive.
    r.ram.set_u32(kWord, 0xA5A5A5A5);
    const uint32_t end = r.position();
    EXPECT_EQ(end, kFile + r.file.size());
    EXPECT_EQ(call(func_800261B0, r.ram, r.ctx, regs(sx(kSequence), sx(kWord))).v0_u32(), 0u);
    EXPECT_EQ(r.position(), end);
    EXPECT_EQ(r.ram.u32(kWord), 0xA5A5A5A5u);
}

TEST(MidiFileReader, ABadHeaderLeavesNoTrackStart) {
    struct Case {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"not MThd", 0, {'M', 'T', 'h', 'e'}}, {"format 1", 8, {0x00, 0x01}},
        {"two tracks", 10, {0x00, 0x02}},      {"negative division", 12, {0xE7, 0x28}},
        {"no MTrk", 14, {'X', 'T', 'r', 'k'}},
    };
    MidiFileWriter w(96);
    w.message(0, 0x90, 60, 100).end(0);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = w.bytes();
        // Each case overwrites bytes in place. The file keeps its length and everything else in it
        // stays valid, so the named field alone causes the refusal.
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.offset));
        Reader r(bytes);
        EXPECT_EQ(r.track_start(), 0u) << c.name;
    }
    // The unpatched file is accepted, so the refusals above come from the patches and not from the
    // song.
    Reader good(w.bytes());
    EXPECT_EQ(good.track_start(), kFile + 22);
}

// The events lie at ticks 0, 10, 20 and 30. The first half saves a marker, reads on and goes back;
// the second half lets the search fill the same marker for a given tick.
TEST(MidiFileReader, MarkersSaveRestoreAndFindATick) {
    MidiFileWriter w(96);
    w.message(0, 0x90, 60, 100).message(10, 0x80, 60, 0).message(10, 0x90, 62, 100).end(10);
    Reader r(w.bytes());
    r.next();
    call(func_80025D40, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker)));
    const CompactEvent second = r.next();
    call(func_80025D5C, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker)));
    EXPECT_EQ(r.next(), second);
    // Taken after the event at tick 10 has been read, so a search that moved the sequence itself
    // would show.
    const uint32_t kept = r.position();

    call(func_80025F58, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker), 15));
    EXPECT_EQ(r.position(), kept) << "the sequence's own position is kept";
    EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::ticks), 10) << "before the event that reaches tick 15";
    EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::ticks_reached), 20);
    EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::running_status), 0x80);
    call(func_80025D5C, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker)));
    // The marker stands in front of the third event and carries the running status 0x80 of the
    // second. After the restore, that event comes back with its full delta of 10.
    EXPECT_EQ(r.next(), midi(10, 0x90, 62, 100));

    call(func_80025F58, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker), 1000));
    EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::position), kFile + r.file.size()) << "past the end";
    EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::ticks), 30);
    call(func_80025F58, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker), 0));
    // The note at tick 0 already reaches the wanted tick, so the marker stays in front of it. The
    // search also starts from the top of the track, although the sequence stands after the second
    // event.
    EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::position), r.track_start());
}

TEST(MidiFileReader, AMarkerSearchEndsAtTheEndOfTrackOrAtTheFilesLength) {
    // One search and the marker it should fill. marker_ticks is the time at the marker's position
    // and reached is the time of the event that ended the search; the two are equal when the track
    // ran out first.
    struct Case {
        const char* name;
        bool end_event;
        int32_t ticks;
        uint32_t events_before; // whole events before the marker's position
        int32_t marker_ticks, reached;
        int16_t status;
    };
    const Case cases[] = {
        {"a tick inside the track", true, 15, 2, 10, 20, 0x80},
        {"a tick past the end-of-track event", true, 1000, 4, 30, 30, 0},
        {"a tick inside a file without an end-of-track event", false, 15, 2, 10, 20, 0x80},
        {"a tick past the last event of a file without one", false, 1000, 3, 20, 20, 0x90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFileWriter w(96);
        w.message(0, 0x90, 60, 100).message(10, 0x80, 60, 0).message(10, 0x90, 62, 100);
        if (c.end_event) {
            w.end(10);
        }
        Reader r(w.bytes());
        // The expected position is found by reading whole events with the same reader, so no byte
        // offsets have to be worked out by hand. Reading ahead does not disturb the search that
        // follows.
        uint32_t expected = r.track_start();
        for (uint32_t i = 0; i < c.events_before; i++) {
            r.next();
            expected = r.position();
        }
        call(func_80025F58, r.ram, r.ctx, regs(sx(kSequence), sx(kMarker), static_cast<uint32_t>(c.ticks)));
        EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::position), expected);
        EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::ticks), c.marker_ticks);
        EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::ticks_reached), c.reached);
        // The running status belongs to the marker's position: 0x80 after the second event, 0
        // after the end event because it is a meta event, and 0x90 where the file stops after its
        // last note-on.
        EXPECT_EQ(xlate::read(r.ram, kMarker, MidiSequenceMarker::running_status), c.status);
    }
}

TEST(MidiFileReader, TimeConversionsUseTheDivisionAndTheGamesScales) {
    MidiFileWriter w(480);
    w.end(0);
    Reader r(w.bytes());
    // The conversions read their microsecond factors from the game's data, so the test has to put
    // them in RAM first.
    r.ram.set_f64(rom::kMidiTicksScale.address, 1000000.0);
    r.ram.set_f64(rom::kMidiSecondsScale.address, 1000000.0);
    // 960 ticks at 480 per quarter are 2 quarters; at 500000 microseconds each that is 1 second.
    // The other way, 1.5 seconds are 3 quarters, or 1440 ticks.
    EXPECT_FLOAT_EQ(call(func_8002615C, r.ram, r.ctx, regs(sx(kSequence), 960, 500000)).f0, 1.0f);
    // The seconds travel in an integer register as the raw bits of the float; a converted integer
    // would lose the half.
    EXPECT_EQ(call(func_80026078, r.ram, r.ctx, regs(sx(kSequence), std::bit_cast<uint32_t>(1.5f), 500000)).v0_u32(),
              1440u);
}

// Note-offs folded into their note-ons' durations, as a compact song
// carries them; deltas between what is left.
std::vector<CompactEvent> compacted(const std::vector<CompactEvent>& events) {
    // A note still sounding: where its note-on went in the output and the absolute tick at which
    // it began.
    struct Held {
        size_t index;
        uint32_t on_at;
    };
    std::vector<CompactEvent> out;
    // Absolute ticks, one for each entry of the output. They are needed because dropped note-offs
    // make the original deltas wrong for the events after them.
    std::vector<uint32_t> at;
    std::map<std::pair<uint8_t, uint8_t>, Held> held;
    uint32_t now = 0;
    for (const CompactEvent& e : events) {
        now += e.delta;
        const uint8_t kind = e.status & 0xF0;
        // A note-on with velocity 0 counts as a note-off, as MIDI has it. The song below ends its
        // note 64 that way.
        if (e.type == CompactEventType::midi && (kind == 0x80 || (kind == 0x90 && e.data2 == 0))) {
            const auto it = held.find({static_cast<uint8_t>(e.status & 0x0F), e.data1});
            if (it != held.end()) {
                // Note 60 starts at tick 0 and its note-off comes at tick 96, so its duration
                // becomes 96. A note-off with no held note is dropped without effect.
                out[it->second.index].duration = now - it->second.on_at;
                held.erase(it);
            }
            continue;
        }
        if (e.type == CompactEventType::midi && kind == 0x90) {
            // Notes are told apart by channel and key. A second note-on for the same pair takes
            // over the entry, so the next note-off ends the later note.
            held[{static_cast<uint8_t>(e.status & 0x0F), e.data1}] = {out.size(), now};
        }
        out.push_back(e);
        at.push_back(now);
    }
    // Each delta is measured from the previous event that was kept. In the song below the tempo at
    // tick 96 follows a dropped note-off with a delta of 0, and here it gets 48, counted from the
    // note at tick 48. The first entry has nothing before it and keeps its own delta.
    for (size_t i = out.size(); i-- > 1;) {
        out[i].delta = at[i] - at[i - 1];
    }
    return out;
}

TEST(MidiFileReader, ASongReadsAsItsCompactedFormDoes) {
    MidiFileWriter m(96);
    CompactSongWriter c(96);
    auto& t = c.track(0);
    // Both songs are written side by side. The MIDI file ends its notes with separate messages and
    // the compact one gives each note a duration, so every change has to be made in both.
    m.message(0, 0xC0, 5).message(0, 0xB0, 7, 110).message(0, 0x90, 60, 100);
    t.message(0, 0xC0, 5).message(0, 0xB0, 7, 110);
    m.message(48, 0x90, 64, 90).message(48, 0x80, 60, 0).tempo(0, 400000).message(48, 0x90, 64, 0);
    t.note(0, 0, 60, 100, 96).note(48, 0, 64, 90, 96).tempo(48, 400000);
    m.message(0, 0xE0, 0, 0x50).message(24, 0x91, 36, 127).message(72, 0x81, 36, 0).end(0);
    t.message(48, 0xE0, 0, 0x50).note(24, 1, 36, 127, 72).end(72);

    Reader r(m.bytes());
    std::vector<CompactEvent> from_file;
    // The limit ends the loop if the reader never reports the end; the song itself has 11 events.
    for (int i = 0; i < 64; i++) {
        from_file.push_back(r.next());
        if (from_file.back().type == CompactEventType::end) {
            break;
        }
    }
    xlate::test::Rdram& ram = r.ram;
    ram.set_bytes(kCompact, c.bytes());
    call(func_80015A3C, ram, r.ctx, regs(sx(kCompactSequence), sx(kCompact)));
    std::vector<CompactEvent> from_compact;
    for (int i = 0; i < 64; i++) {
        call(func_80015744, ram, r.ctx, regs(sx(kCompactSequence), sx(kEvent)));
        CompactEvent e = Reader::as_compact(ram, kEvent);
        // Only note-ons carry a duration, so it is read for them alone and stays at its default in
        // the other events.
        if (e.type == CompactEventType::midi && (e.status & 0xF0) == 0x90) {
            e.duration = static_cast<uint32_t>(xlate::read(ram, kEvent, SequenceEvent::duration));
        }
        from_compact.push_back(e);
        if (e.type == CompactEventType::end) {
            break;
        }
    }
    // Checked first and fatally, so a mismatch in the next comparison can be put down to the MIDI
    // reader or to the folding.
    ASSERT_EQ(from_compact, c.events()) << "the compact reader as its writer has it";
    EXPECT_EQ(compacted(from_file), from_compact);
}

} // namespace

} // namespace brx::audiolib::test
