// Random sequences of note operations against a plain model of the notes,
// their bytes and the free pages, on one- and multi-bank paks; and a note
// that outlives its process through the save file and the saving thread.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pak_notes_fixture.h"
#include "platform/platform.h"
#include "testsupport/files.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
namespace img = pak_image;

// What the pak should hold for one note. `written` turns true with the first flag-1 transfer and
// stays true through resizes, because reads give 6 until then.
struct ModelNote {
    int pages = 0;
    bool written = false;
    // One slot per byte of the note's pages. New slots are empty rather than zero: a page that
    // links into the next bank is not cleared at creation, so its first contents are not
    // predictable.
    std::vector<std::optional<uint8_t>> bytes; // unknown until written
};

// The expected pak as a whole: free_pages plus the pages of all notes stays equal to the free
// count of the freshly formatted pak.
struct Model {
    int free_pages = 0;
    std::map<std::string, ModelNote> notes;
};

// Applies the same random operations to the pak and to the model. Each step works out the result
// code from the model before it calls the routine, and changes the model only after a success.
class PakNotesModel : public PakNotes {
protected:
    // A constant seed, and gtest builds a new fixture object for each test, so a failing step
    // recurs at the same number on a rerun. An added or moved draw changes the steps after it.
    std::mt19937 random{20261215};

    // Gives 0 to below - 1, so `below` must be at least 1.
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); }

    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot leave a function that
    // returns a value. After a failed lookup the result is whatever the number record holds.
    int32_t number_of(const std::string& name) {
        EXPECT_EQ(find({.name = name}), 0u) << name;
        return number();
    }

    void step_create(Model& m, const std::string& name, int max_pages) {
        const int32_t size = 1 + pick(max_pages * 256);
        // Rounds up to whole pages: 256 bytes take one page, 257 take two.
        const int pages = (size + 255) / 256;
        uint32_t expected = 0;
        // The order of these tests matters: an existing name gives 9 even when space is short too,
        // and short space gives 7 even when the directory is full.
        if (m.notes.contains(name)) {
            expected = 9;
        } else if (m.free_pages * 256 < size) {
            expected = 7;
        } else if (m.notes.size() == 16) {
            expected = 8;
        }
        ASSERT_EQ(create({.name = name}, size), expected) << "create " << name << " " << size;
        if (expected == 0) {
            m.notes[name] = {pages, false, std::vector<std::optional<uint8_t>>(static_cast<std::size_t>(pages) * 256)};
            m.free_pages -= pages;
        }
    }

    void step_write(ModelNote& n, const std::string& name) {
        const int blocks = n.pages * 8;
        const int first = pick(blocks);
        // Keeps the run inside the note: two pages are 16 blocks, so from block 13 the count is 1
        // to 3.
        const int count = 1 + pick(blocks - first);
        const img::Bytes bytes = pattern_bytes(static_cast<std::size_t>(count) * 32, random());
        put_data(bytes);
        const uint32_t flag = pick(4) == 0 ? 2 : 1;
        ASSERT_EQ(transfer(number_of(name), flag, first * 32, count * 32), 0u) << "write " << name;
        for (std::size_t i = 0; i < bytes.size(); i++) {
            n.bytes[static_cast<std::size_t>(first) * 32 + i] = bytes[i];
        }
        // A flag-2 transfer stores its bytes but leaves an unwritten note unreadable, so the model
        // keeps the bytes and waits for a flag-1 transfer.
        n.written = n.written || flag == 1;
    }

    void step_read(const ModelNote& n, const std::string& name) {
        const int blocks = n.pages * 8;
        const int first = pick(blocks);
        const int count = 1 + pick(blocks - first);
        ASSERT_EQ(transfer(number_of(name), 0, first * 32, count * 32), n.written ? 0u : 6u) << "read " << name;
        if (!n.written) {
            return;
        }
        const img::Bytes got = data(static_cast<std::size_t>(count) * 32);
        for (std::size_t i = 0; i < got.size(); i++) {
            const auto& want = n.bytes[static_cast<std::size_t>(first) * 32 + i];
            if (want) {
                ASSERT_EQ(got[i], *want) << "read " << name << " byte " << first * 32 + i;
            }
        }
    }

    void step_resize(Model& m, ModelNote& n, const std::string& name, int max_pages) {
        const int pages = 1 + pick(max_pages);
        const int extra = pages - n.pages;
        const uint32_t expected = extra > m.free_pages ? 7 : 0;
        // Takes off 0 to 255 bytes, which still rounds up to the same page count, so the exact
        // size must not matter.
        ASSERT_EQ(resize({.name = name}, pages * 256 - pick(256)), expected) << "resize " << name << " to " << pages;
        if (expected == 0) {
            // A cut drops the last slots for good. Growing again adds empty ones, so the old bytes
            // are not expected back.
            n.bytes.resize(static_cast<std::size_t>(pages) * 256);
            // `extra` is negative for a cut, which gives pages back.
            m.free_pages -= extra;
            n.pages = pages;
        }
    }

    // The pak agrees with the model: checker, free space, counts, sizes.
    void agree(const Model& m) {
        const img::Bytes now = image();
        EXPECT_IMAGE_SOUND(now);
        EXPECT_TRUE(img::duplicate_notes(now).empty());
        ASSERT_EQ(free_space(), 0u);
        ASSERT_EQ(word_a(), m.free_pages * 256);
        ASSERT_EQ(counts(), 0u);
        ASSERT_EQ(word_b(), static_cast<int32_t>(m.notes.size()));
        for (const auto& [name, n] : m.notes) {
            ASSERT_EQ(state(number_of(name)), 0u);
            ASSERT_EQ(xlate::read(rdram.base(), kNoteState, NoteState::file_size), static_cast<uint32_t>(n.pages) * 256)
                << name;
        }
    }

    void run_sequence(int banks, int steps, int max_pages) {
        use_banked(img::formatted(banks));
        ASSERT_EQ(open(), 0u);
        Model m;
        m.free_pages = img::free_pages(image());
        for (int step = 0; step < steps; step++) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Eighteen names for sixteen directory entries, so a full directory can come up.
            const std::string name = "N" + std::to_string(pick(18));
            const auto it = m.notes.find(name);
            const int op = pick(10);
            // An absent name is always created, whatever the operation drawn; operation 0 on a
            // present name tests the refusal of a duplicate.
            if (it == m.notes.end() || op == 0) {
                step_create(m, name, max_pages);
            } else if (op <= 3) {
                step_write(it->second, name);
            } else if (op <= 5) {
                step_read(it->second, name);
            } else if (op <= 7) {
                step_resize(m, it->second, name, max_pages);
            } else if (op == 8) {
                ASSERT_EQ(remove({.name = name}), 0u);
                // Must come before the erase, which ends the life of the note that `it` points to.
                m.free_pages += it->second.pages;
                m.notes.erase(it);
                ASSERT_EQ(remove({.name = name}), 5u);
            } else {
                ASSERT_EQ(open(), 0u) << "reopened";
                ASSERT_EQ(xlate::read(rdram.base(), kPakHandleAddress, PakHandle::status), 1u) << "nothing cleared";
            }
            // A failed ASSERT leaves only the step function it stands in, so the sequence has to
            // stop here itself.
            if (HasFatalFailure()) {
                return;
            }
            agree(m);
            if (HasFatalFailure()) {
                return;
            }
        }
        EXPECT_TRUE(guards_intact());
    }
};

TEST_F(PakNotesModel, OneBank) {
    run_sequence(1, 90, 24);
}

TEST_F(PakNotesModel, ThreeBanks) {
    run_sequence(3, 80, 90);
}

// Notes of up to 150 pages exceed either bank's data pages (121 and 127), so the largest must span
// both.
TEST_F(PakNotesModel, TwoBanksWithLargeNotes) {
    run_sequence(2, 60, 150);
}

// ---- Persistence ------------------------------------------------------------------

// The two processes are this test binary run again with one of the
// disabled tests below, on the save folder the environment names.
constexpr const char* kSavesVariable = "BRX_PAK_NOTES_SAVES";

// The writer and reader share nothing in memory; the pak passes between them through the save
// folder alone.
class PakNotesPersistence : public PakNotes {
protected:
    static void use_save_file() {
        const char* folder = std::getenv(kSavesVariable);
        ASSERT_NE(folder, nullptr) << "run by NoteWrittenInOneProcessReadsBackInTheNext";
        xlate::register_config_path(folder);
        ASSERT_EQ(xlate::set_save_file_path({}, "pak_notes"), xlate::FileNameError::None);
        xlate::save_data().resize(0);
        xlate::save_data().resize(kestrel::kPakSize);
        xlate::load_save_file();
    }
    // The filter matches full test names, so `test` must include the DISABLED_ prefix.
    static platform::ProgramRun run_process(const std::string& test) {
        return platform::run_program(std::filesystem::read_symlink("/proc/self/exe"),
                                     {"--gtest_also_run_disabled_tests", "--gtest_filter=PakNotesPersistence." + test},
                                     1 << 20);
    }
    // Built from a fixed seed, so both processes compute the same bytes and the reader has its own
    // copy to compare with.
    const img::Bytes contents = pattern_bytes(0x5000, 77);
};

TEST_F(PakNotesPersistence, DISABLED_WriterProcess) {
    use_save_file();
    xlate::save_data().start_thread();
    set_pak_bytes(0, img::formatted(1));
    put_data(contents);
    ASSERT_EQ(open(), 0u);
    ASSERT_EQ(create({}, 0x5000), 0u);
    ASSERT_EQ(transfer(number(), 1, 0, 0x5000), 0u);
    // The runtime's shut-down: the exit flag, then the saving thread's end.
    xlate::set_exited();
    // The join comes last because the reader starts as soon as this process ends, and the file
    // must be complete by then.
    xlate::join_saving_thread();
}

TEST_F(PakNotesPersistence, DISABLED_ReaderProcess) {
    use_save_file();
    // No image is put in here, unlike in the writer: the pak opened is the one loaded from the
    // save file.
    ASSERT_EQ(open(), 0u);
    ASSERT_EQ(find({}), 0u);
    ASSERT_EQ(transfer(number(), 0, 0, 0x5000), 0u);
    EXPECT_EQ(data(0x5000), contents);
}

TEST_F(PakNotesPersistence, NoteWrittenInOneProcessReadsBackInTheNext) {
    const std::filesystem::path folder = xlate::test::fresh_dir("pak_notes");
    // The test processes find the folder through this variable, so it is set before the first one
    // starts.
    ASSERT_EQ(setenv(kSavesVariable, folder.c_str(), 1), 0);
    const platform::ProgramRun writer = run_process("DISABLED_WriterProcess");
    ASSERT_TRUE(writer.started) << writer.error;
    ASSERT_EQ(writer.exit_status, 0) << writer.output;
    EXPECT_TRUE(std::filesystem::exists(folder / xlate::kSavesFolder / "pak_notes.bin"));
    const platform::ProgramRun reader = run_process("DISABLED_ReaderProcess");
    ASSERT_TRUE(reader.started) << reader.error;
    EXPECT_EQ(reader.exit_status, 0) << reader.output;
    unsetenv(kSavesVariable);
}

} // namespace

} // namespace brx::test
