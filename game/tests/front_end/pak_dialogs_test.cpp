// The Controller Pak status dialog by status and path bit, its questions,
// the dialog's start after a failed record operation, the note list's
// panel, and the note manager over the whole pak stack from START held at
// start-up.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "game/front_end/pak_save_image_records.h"
#include "pak_saves_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// Runs the dialog routines with the pak operations answered by fixed codes, so each test picks the
// outcome it needs. Input, cursor and state are written into the game's memory, and the results
// are read back from there and from the trace.
class PakDialogs : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        // Creating the note and repairing the pak both succeed with 0 unless a test answers
        // otherwise.
        answer(0x800B9E14, 0);
        answer(0x800BA1E0, 0);
        record_only({0x800ACF38, 0x800BBF58});
    }
    void answer(uint32_t address, int32_t v) {
        on_call(address, [v](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v)); });
    }
    void set_pad(DialogPad pad) { brx::test::write_menu_pad(ram, 0, pad.held, pad.pressed); }
    // The messages asked for since trace entry `from`.
    std::vector<uint32_t> texts_since(size_t from) const { return frame_record(from).texts; }
    int32_t save_off() const { return read(ram, kMenuGlobals.address, MenuGlobals::save_off); }
};

// One call of the dialog. The subject holds the status in its low bits, 0x100 or 0x200 for the
// path, and 0x40 for an extra message. A result of 0 keeps the dialog going; -1 and 1 are its two
// ways of ending.
struct StatusCase {
    int32_t subject, state, cursor;
    DialogPad pad;
    std::vector<uint32_t> texts;
    int32_t result, state_after, subject_after;
};

constexpr DialogPad kNone{};
const DialogPad kA = pressing(kPadA);
// Both buttons arrive in one frame, so the cursor moves first and A then takes the option it has
// reached.
const DialogPad kDownA{kPadDown | kPadA, kPadDown | kPadA};

TEST_F(PakDialogs, TheStatusDialogShowsEachStatusByItsPath) {
    // The go-on question. Message 821 is the cursor's marker, so it appears only in the cases that
    // offer a choice.
    const std::vector<uint32_t> go_on = {758, 767, 751, 821};
    auto with = [](std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Status 1 asks whether to go on only with path 0x100; with 0x200 it is a plain notice that A
    // ends. Status 5 first offers to create the note, and its second option leads through state 74
    // to the go-on question. Status 10 offers a repair. The last six rows are subjects the dialog
    // does not handle, such as 0x301 with both path bits: no text and an immediate 1.
    const StatusCase cases[] = {
        {0x101, 72, 1, kNone, with({766}, go_on), 0, 72, 0x101},
        {0x101, 72, 1, kA, with({766}, go_on), 0, 73, 0x101},
        {0x101, 72, 0, kA, with({766}, go_on), -1, 72, 0x101},
        {0x201, 72, 1, kA, {766, 769, 770}, 1, 72, 0x201},
        {0x101, 73, 1, kA, {766, 769, 770}, -1, 73, 0},
        {0x140, 72, 1, kNone, with({781, 766}, go_on), 0, 72, 0x140},
        {0x240, 72, 1, kNone, {781, 766, 769, 770}, 0, 72, 0x240},
        {0x105, 72, 1, kA, {752, 753, 754, 751, 821}, 0, 74, 0x105},
        {0x105, 72, 0, kA, {752, 753, 754, 751, 821}, -1, 72, 0},
        {0x105, 74, 1, kNone, with({752, 753}, go_on), 0, 74, 0x105},
        {0x105, 74, 1, kA, with({752, 753}, go_on), 0, 73, 0x105},
        {0x105, 73, 1, kA, {752, 753, 769, 770}, -1, 73, 0},
        {0x205, 73, 1, kA, {752, 753, 769, 770}, 1, 73, 0x205},
        {0x107, 72, 1, kNone, with({757}, go_on), 0, 72, 0x107},
        {0x207, 72, 1, kA, {757, 759, 760}, 1, 72, 0x207},
        {0x108, 73, 1, kA, {756, 759, 760}, 1, 73, 0x108},
        {0x10A, 72, 1, kA, {761, 762, 763, 764, 765, 821}, 1, 72, 0x10A},
        {0x20A, 72, 0, kA, {761, 762, 763, 764, 765, 821}, 0, 73, 0x20A},
        {0x10A, 73, 1, kA, {775}, 1, 73, 0x10A},
        {0x10B, 72, 1, kNone, with({768}, go_on), 0, 72, 0x10B},
        {0x20B, 72, 1, kA, {768, 769, 770}, 1, 72, 0x20B},
        {0x100, 72, 1, kNone, {}, 1, 72, 0x100},
        {0x102, 72, 1, kNone, {}, 1, 72, 0x102},
        {0x109, 72, 1, kNone, {}, 1, 72, 0x109},
        {0x141, 72, 1, kNone, {}, 1, 72, 0x141},
        {0x301, 72, 1, kNone, {}, 1, 72, 0x301},
        {0x001, 72, 1, kNone, {}, 1, 72, 0x001},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.subject << " state " << std::dec << c.state << " cursor "
                                        << c.cursor << " pad " << c.pad.pressed);
        // The rows share one test body, so the fixture is set up afresh for each and no cursor,
        // subject or answer carries over.
        SetUp();
        start(c.state, c.subject);
        write(ram, kDialogWords.address, DialogWords::cursor, c.cursor);
        set_pad(c.pad);
        const size_t before = trace().size();
        EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), c.result);
        EXPECT_EQ(texts_since(before), c.texts);
        EXPECT_EQ(control(DialogControl::state), c.state_after);
        EXPECT_EQ(control(DialogControl::subject), c.subject_after);
        // The save path word follows bit 0x200 alone, so it is 1 even for 0x301, which shows
        // nothing.
        EXPECT_EQ(word<int32_t>(DialogWords::save_path), (c.subject & 0x200) != 0 ? 1 : 0);
    }
}

// 0x105 and 0x205 through the create question's second option and the
// go-on question's first: writing goes off, and after a save the dialog
// prepares the options page two levels back.
TEST_F(PakDialogs, GoingOnWithoutTheNoteTurnsWritingOffAndASaveLeavesForTheOptions) {
    for (const int32_t subject : {0x105, 0x205}) {
        SCOPED_TRACE(subject);
        SetUp();
        set_screen(19, 0);
        // Three levels deep, so that going two levels back after a save still leaves a depth of 1
        // to check.
        set_depth(3);
        start(72, subject);
        write(ram, kDialogWords.address, DialogWords::cursor, 1);
        set_pad(kA);
        EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), 0);
        EXPECT_EQ(control(DialogControl::state), 74);
        // The create question was left by its second option. Down moves to the go-on question's
        // first option and A accepts it in the same frame.
        set_pad(kDownA);
        EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), -1);
        EXPECT_EQ(save_off(), 1);
        const bool save = subject == 0x205;
        // Only the save path picks a target page and changes the depth. On the load path the
        // target stays -1, no page is prepared and the depth stays 3.
        EXPECT_EQ(control(DialogControl::target_screen), save ? 18 : -1);
        EXPECT_EQ(called(0x800ACF38), save);
        EXPECT_EQ(depth(), save ? 1 : 3);
        if (save) {
            EXPECT_EQ(read(ram, record(18), FrontEndScreen::position),
                      read(ram, record(19), FrontEndScreen::position) + 1);
        }
    }
}

struct RepairCase {
    int32_t status, created; // what the repair or the create answers
    int32_t subject, state, result;
};

// A failed create or repair shows the new status with the path bit kept.
TEST_F(PakDialogs, AFailedCreateOrRepairShowsItsOwnStatus) {
    // The create fails with 8, which replaces status 5 under the path bit: 0x200 + 8 = 0x208.
    // State 72 remains, so the next frame shows the new status.
    answer(0x800B9E14, 8);
    start(72, 0x205);
    write(ram, kDialogWords.address, DialogWords::cursor, 0);
    set_pad(kA);
    EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), 0);
    EXPECT_EQ(control(DialogControl::subject), 0x208);
    EXPECT_EQ(control(DialogControl::state), 72);

    answer(0x800BA1E0, 11);
    start(72, 0x10A);
    write(ram, kDialogWords.address, DialogWords::cursor, 0);
    // The pad still holds A from the first half, so this call accepts the repair. Its answer of 11
    // turns 0x10A into 0x10B and the cursor moves to the second option.
    EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), 0);
    EXPECT_EQ(control(DialogControl::subject), 0x10B);
    EXPECT_EQ(word<int32_t>(DialogWords::cursor), 1);
    // The dialog does not play its sound itself here; it leaves the number in the pending word.
    EXPECT_EQ(sounds_since(0), "");
    EXPECT_EQ(word<int32_t>(DialogWords::pending_sound), 1026);
}

TEST_F(PakDialogs, AnAcceptedCreateWritesTheImageAndAFailedReloadEndsTheDialog) {
    start(72, 0x105);
    set_pad(kA);
    EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), -1);
    // The image must be written exactly once after the create, otherwise the new note would hold
    // no save data.
    EXPECT_EQ(arguments_of(0x800B9D74), std::vector<uint32_t>{37});
    EXPECT_EQ(word<int32_t>(DialogWords::pending_sound), 1037);

    // The reload now fails. With the same subject, state and button the status table expects -1
    // and a cleared subject; here the dialog ends with 1, keeps its subject and returns to state
    // 72.
    answer(0x800B9CE8, 1);
    start(73, 0x101);
    EXPECT_EQ(call(func_800BD8D4, ram, {}).v0_s32(), 1);
    EXPECT_EQ(control(DialogControl::subject), 0x101);
    EXPECT_EQ(control(DialogControl::state), 72);
    EXPECT_FALSE(called(0x800BB358));
}

// One failing record routine, with the path word it finds and the subject and code it must leave
// for the dialog.
struct StarterCase {
    uint32_t routine;
    std::vector<uint32_t> args;
    int32_t save_path;
    int32_t subject, code;
};

TEST_F(PakDialogs, AFailedRecordOperationStartsTheStatusDialogWithItsCode) {
    answer(0x800B9930, 7);
    answer(0x800B9CE8, 5);
    answer(0x800BC0BC, 8);
    // The subject is the path bit plus the failure: 0x100 + 7 = 0x107, or 0x200 + 5 = 0x205 when
    // the save path is set. The code has the slot above a low byte that differs by routine: slot 3
    // gives 0x309 and slot 4 gives 0x407. The copy from 2 to 5 puts its first slot in twice,
    // 0x2208.
    const StarterCase cases[] = {
        {0x800BE004, {3}, 0, 0x107, 0x309},
        {0x800BE164, {4}, 1, 0x205, 0x407},
        {0x800BE098, {2, 5}, 0, 0x105, 0x2208},
    };
    for (const StarterCase& c : cases) {
        SCOPED_TRACE(c.code);
        start(0, 0);
        write(ram, kDialogWords.address, DialogWords::save_path, c.save_path);
        xlate::test::CallArgs a = regs(c.args[0], c.args.size() > 1 ? c.args[1] : 0);
        EXPECT_EQ(call(xlate::get_function(c.routine), ram, a).v0_s32(), c.subject);
        // A routine that fails only prepares the dialog: state 71, no target page, and the subject
        // also as its return value.
        EXPECT_EQ(control(DialogControl::state), 71);
        EXPECT_EQ(control(DialogControl::subject), c.subject);
        EXPECT_EQ(control(DialogControl::code), c.code);
        EXPECT_EQ(control(DialogControl::target_screen), -1);
    }
    // The copy's load succeeds and its store fails: the same slot nibble twice.
    answer(0x800B9CE8, 0);
    start(0, 0);
    EXPECT_EQ(call(func_800BE098, ram, regs(6, 1)).v0_s32(), 0x108);
    // The store fails after a good load, yet the code still names slot 6, the copy's first
    // argument, and not slot 1.
    EXPECT_EQ(control(DialogControl::code), 0x6608);
    EXPECT_EQ(arguments_of(0x800BBF58).back(), 6u);
    // With both steps succeeding the copy returns 0 and leaves the state at 0, so no dialog opens.
    answer(0x800BC0BC, 0);
    start(0, 0);
    EXPECT_EQ(call(func_800BE098, ram, regs(6, 1)).v0_s32(), 0);
    EXPECT_EQ(control(DialogControl::state), 0);
}

// ---- The note list's panel --------------------------------------------------------------

class NoteListPanel : public PakDialogs {
protected:
    static constexpr uint32_t kList = 0x80500000;
    // Lays out a note list in which note i takes i + 1 pages of 256 bytes, so each page count
    // tells which note it came from. The free space of 0x2300 bytes is 0x23 = 35 pages. With no
    // notes the list pointer is null.
    void notes(int32_t n) {
        write(ram, kPakSaveWords.address, PakSaveWords::used, n);
        write(ram, kPakSaveWords.address, PakSaveWords::free, 0x2300);
        write(ram, kNoteListBuffer, n > 0 ? kList : 0u);
        for (int32_t i = 0; i < n; i++) {
            write(ram, kList + PakNoteEntry::size * static_cast<uint32_t>(i), PakNoteEntry::bytes,
                  256u * static_cast<uint32_t>(i + 1));
        }
    }
    struct Request {
        uint32_t what;
        int32_t x, y;
        bool operator==(const Request&) const = default;
    };
    // Picks the calls of one request routine out of the trace, in order, each with its first
    // argument and position.
    std::vector<Request> of(uint32_t address) const {
        std::vector<Request> out;
        for (const TracedCall& c : trace()) {
            if (c.address == address) {
                out.push_back({c.a0, static_cast<int32_t>(c.a1), static_cast<int32_t>(c.a2)});
            }
        }
        return out;
    }
};

TEST_F(NoteListPanel, TenNotesWithTheCursorOnTheLastShowNotesTwoToNine) {
    notes(10);
    // Row 9 is the last note and -1 the exit row. Both must show the same window of the last eight
    // notes, and only the marker moves.
    for (const int32_t row : {9, -1}) {
        SCOPED_TRACE(row);
        reset_trace();
        record_only({kTextRequest, kKeyedRequest, kNumberRequest});
        write(ram, kDialogControl.address, DialogControl::subject, row);
        call(func_800BE218, ram, regs(1));
        const std::vector<Request> numbers = of(kNumberRequest);
        // Eight visible notes give two numbers each, the note's number and its pages, and the free
        // pages make seventeen.
        ASSERT_EQ(numbers.size(), 17u);
        for (uint32_t k = 0; k < 8; k++) {
            const int32_t y = 56 + 16 * static_cast<int32_t>(k);
            // The window begins at index 2, so its first line carries number 3, and that note
            // takes 3 pages. Lines are 16 apart from y 56, which puts the last at 56 + 7 x 16 =
            // 168.
            EXPECT_EQ(numbers[2 * k], (Request{0x1000001 + 2 + k, 120, y}));
            EXPECT_EQ(numbers[2 * k + 1], (Request{3 + k + (k + 1) * 0x100000, 360, y}));
        }
        EXPECT_EQ(numbers.back(), (Request{0x1000023, 320, 184}));
        const std::vector<Request> texts = of(kTextRequest);
        // Row 9 is the eighth line of the window, at y 168. The exit row has its own place below
        // the notes, at y 184 and further right.
        const Request marker = row == 9 ? Request{821, 96, 168} : Request{821, 128, 184};
        EXPECT_EQ(texts[1], marker);
        EXPECT_EQ(of(kKeyedRequest).front().what, kList + PakNoteEntry::size * 2 + PakNoteEntry::text);
    }
}

TEST_F(NoteListPanel, AnEmptyPakShowsItsNoticeAndOnlyTheExitRowWhichUpAndDownKeep) {
    notes(0);
    answer(0x800B9CA4, 0);
    // With no notes the exit row, -1, is the only row, so both buttons must leave it there and
    // queue no sound.
    write(ram, kDialogControl.address, DialogControl::subject, -1);
    for (const uint16_t b : {kPadUp, kPadDown}) {
        reset_trace();
        answer(0x800B9CA4, 0);
        record_only({kTextRequest, kKeyedRequest, kNumberRequest});
        write(ram, kDialogWords.address, DialogWords::pending_sound, -1);
        set_pad(holding(b));
        call(func_800BE508, ram, {});
        EXPECT_EQ(control(DialogControl::subject), -1);
        EXPECT_EQ(word<int32_t>(DialogWords::pending_sound), -1);
        EXPECT_EQ(of(kNumberRequest).size(), 1u) << "only the free pages";
        const std::vector<Request> texts = of(kTextRequest);
        // The texts are searched instead of indexed, so the order of the notice and the marker
        // does not matter.
        EXPECT_NE(std::find(texts.begin(), texts.end(), Request{815, 128, 40}), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), Request{821, 128, 184}), texts.end());
    }
}

struct RowCase {
    int32_t notes, row;
    uint16_t button;
    int32_t next;
};

TEST_F(NoteListPanel, UpAndDownWalkTheNotesAndTheExitRow) {
    // Rows run 0 to 2 with the exit row -1 between the ends: Up from 0 and Down from 2 reach it,
    // and it leads on to 2 or 0. A row past the end falls back to the last note, 5 to 2. Below -1
    // the step is not brought back into range, and Up adds one while Down takes one.
    const RowCase cases[] = {
        {3, 0, kPadUp, -1},  {3, -1, kPadUp, 2}, {3, 2, kPadDown, -1}, {3, -1, kPadDown, 0},
        {3, 1, kPadDown, 2}, {3, 5, kPadUp, 2},  {3, -3, kPadUp, -2},  {3, -3, kPadDown, -4},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.row * 100 + c.button);
        reset_trace();
        answer(0x800B9CA4, 0);
        record_only({kTextRequest, kKeyedRequest, kNumberRequest});
        notes(c.notes);
        write(ram, kDialogControl.address, DialogControl::subject, c.row);
        write(ram, kDialogWords.address, DialogWords::pending_sound, -1);
        set_pad(holding(c.button));
        call(func_800BE508, ram, {});
        EXPECT_EQ(control(DialogControl::subject), c.next);
        // A sound is queued only when the row changed; otherwise the pending word keeps the -1
        // written above.
        EXPECT_EQ(word<int32_t>(DialogWords::pending_sound), c.next != c.row ? 1039 : -1);
    }
}

// ---- The dialogs over the pak stack -----------------------------------------------------

class DialogsOnAPak : public PakSaves {
protected:
    void SetUp() override {
        PakSaves::SetUp();
        record_only({kTextRequest, kKeyedRequest, kNumberRequest, kPictureRequest, kMusicFade, kSoundEffect});
        on_call(kMusicState, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
        // The first frame must still have its START check ahead of it, since that check opens the
        // note manager.
        write(ram, kMenuGlobals.address, MenuGlobals::start_checked, 0);
        write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 0);
    }
    // The game's note and notes of two other games, of two pages and one.
    void pak_with_foreign_notes() {
        // The game creates its own note on a formatted pak first. The other two are then written
        // into a copy of the pak image, which is put in as a new pak. The chains decide the sizes:
        // pages 100 and 101 for one note, 110 alone for the other.
        use_save_buffer(img::formatted(1));
        locked(0x800B9CA4);
        ASSERT_EQ(locked(0x800B9E14), kPakDone);
        img::Bytes p = pak();
        img::set_chain(p, 1, {100, 101});
        img::set_entry(p, 1, 2, {.game = 0x41424344, .start = 100, .ext = "X", .name = "OTHER"});
        img::set_chain(p, 1, {110});
        img::set_entry(p, 1, 5, {.game = 0x45464748, .start = 110, .name = "PLAIN"});
        swap_pak(p);
    }
    int32_t state() const { return read(ram, kDialogControl.address, DialogControl::state); }
    int32_t subject() const { return read(ram, kDialogControl.address, DialogControl::subject); }
    int32_t shade() const { return static_cast<int32_t>(read(ram, kScreenDriver.address, ScreenDriver::fade)); }
    // Writes the pad and runs the game's frame routine once, so dialog, fade and pak work all
    // advance as they do in play.
    void frame(DialogPad pad) {
        brx::test::write_menu_pad(ram, 0, pad.held, pad.pressed);
        locked(0x800A9910);
    }
    // Frames with no button until the state is left.
    int frames_in(int32_t s) {
        int n = 0;
        // The limit of 200 frames ends the loop when a state is never left, so a test fails on its
        // next check instead of hanging.
        while (state() == s && n < 200) {
            frame({});
            n++;
        }
        return n;
    }
};

// Follows the note manager from start-up to its exit: open the list, delete the two-page note,
// then leave by the exit row.
TEST_F(DialogsOnAPak, StartHeldAtStartUpOpensTheListWhoseDeleteRemovesAForeignNote) {
    pak_with_foreign_notes();
    frame(holding(kPadStart));
    EXPECT_EQ(state(), 82);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::display_mode), 2);
    EXPECT_EQ(subject(), 0);
    EXPECT_EQ(frames_in(82), 16);
    EXPECT_EQ(shade(), -256);
    // Row 0 is the game's own note, so one step down reaches the two-page note whose pages are
    // counted below.
    frame(holding(kPadDown));
    EXPECT_EQ(subject(), 1);
    frame(pressing(kPadA));
    EXPECT_EQ(state(), 84);
    // Must be read before the question is accepted, since the delete changes the pak at once.
    const int free_before = img::free_pages(pak());
    // Down comes first because A on the question as it opens would not delete; the option that
    // does is one step away.
    frame(pressing(kPadDown));
    frame(pressing(kPadA));
    EXPECT_EQ(state(), 83);
    EXPECT_EQ(subject(), 0);
    // Three notes less the deleted one leave two. The cursor is back on row 0, from where a single
    // Up reaches the exit row.
    EXPECT_EQ(call_routine(0x800BA108), 2);
    EXPECT_EQ(img::free_pages(pak()), free_before + 2) << "the two pages of the other game's note";
    EXPECT_IMAGE_SOUND(pak());
    frame(holding(kPadUp));
    EXPECT_EQ(subject(), -1);
    frame(pressing(kPadA));
    EXPECT_EQ(state(), 91);
    frames_in(91);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(shade(), -511);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::display_mode), 0);
}

TEST_F(DialogsOnAPak, TheResetQuestionsFirstOptionResetsTheSaveDataAndLeavesThePak) {
    pak_with_foreign_notes();
    frame(holding(kPadStart));
    frames_in(82);
    // A copy of the whole pak, so both answers can be shown to leave every byte of it unchanged.
    const img::Bytes before = pak();
    // The question is entered by writing its state, with the cursor on the second option, the one
    // that changes nothing.
    write(ram, kDialogControl.address, DialogControl::state, 85);
    write(ram, kDialogWords.address, DialogWords::cursor, 1);
    frame(pressing(kPadA));
    EXPECT_EQ(state(), 83);
    EXPECT_EQ(pak(), before) << "the second option keeps everything";
    write(ram, kDialogControl.address, DialogControl::state, 85);
    // The cursor is still on the second option from the first round, so Down brings it to the
    // first, and A then resets the save data held in memory.
    frame(pressing(kPadDown));
    frame(pressing(kPadA));
    EXPECT_EQ(state(), 83);
    EXPECT_EQ(pak(), before);
    EXPECT_EQ(call_routine(0x800BBF58, {0}), -1) << "a fresh image";
}

// Another pak put in while the list shows: the list is read again, empty.
TEST_F(DialogsOnAPak, APakChangeUnderTheListReadsItAgain) {
    pak_with_foreign_notes();
    frame(holding(kPadStart));
    frames_in(82);
    // The cursor must be on a row the new pak does not have, so that a stale row would show.
    frame(holding(kPadDown));
    EXPECT_EQ(subject(), 1);
    swap_pak(img::formatted(1));
    frame({});
    EXPECT_NE(read(ram, kDialogWords.address, DialogWords::pak_status), 0);
    // The row falls back to the exit row, since row 1 no longer names a note.
    EXPECT_EQ(subject(), -1);
    EXPECT_EQ(call_routine(0x800BA108), 0);
}

} // namespace
} // namespace brx::front_end::test

namespace brx::front_end::test {
namespace {

// Saving the options onto a pak without the game's note: the save fails
// with the save path, the dialog asks to create the note, and the created
// note holds the image.
TEST_F(DialogsOnAPak, ASaveWithoutTheNoteCreatesItThroughTheStatusDialog) {
    // The pak is formatted but holds no note of the game, which is what makes the save fail and
    // ask.
    use_save_buffer(img::formatted(1));
    on_every_call(0x800ACE74, [](uint8_t*, xlate_context*) {}); // the options rows: no screens here
    write(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode, uint16_t{0x11});
    // Marks the START check as done, so that the first frame goes on with the state set below
    // instead.
    write(ram, kMenuGlobals.address, MenuGlobals::start_checked, 1);
    write(ram, kMenuGlobals.address, MenuGlobals::screen, int16_t{19});
    // Saving leads two levels back, so a depth of 2 must end at 0 on page 18.
    write(ram, kScreenHistory.address, ScreenHistory::depth, int16_t{2});
    write(ram, kDialogControl.address, DialogControl::state, 61);
    std::vector<int32_t> states;
    for (int i = 0; i < 200 && state() != 0; i++) {
        const int32_t s = state();
        // A is pressed only in the three states that wait for an answer; in the others the frames
        // run without a button. The state is read before the frame because the frame may change
        // it.
        frame(s == 62 || s == 72 || s == 63 ? pressing(kPadA) : DialogPad{});
        // Notes a state only when it differs from the last one, after the frame has run. The list
        // thus holds the path taken and not the number of frames spent in each state.
        if (states.empty() || states.back() != state()) {
            states.push_back(state());
        }
    }
    // The save's question at 62 leads to the status dialog at 72, whose accepted create leads on
    // to 63. The closing 0 also shows that the loop did not stop at its limit.
    EXPECT_EQ(states, (std::vector<int32_t>{61, 62, 72, 63, 64, 114, 0}));
    EXPECT_EQ(read(ram, kDialogWords.address, DialogWords::save_path), 1);
    const img::Bytes p = pak();
    EXPECT_IMAGE_SOUND(p);
    // A created note alone is not enough: its content must equal the save image in memory.
    EXPECT_EQ(note(p), image_bytes());
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::screen), 18);
    EXPECT_EQ(read(ram, kScreenHistory.address, ScreenHistory::depth), 0);
}

} // namespace
} // namespace brx::front_end::test
