// The multiple-file dialog over a zenity on PATH that records its arguments
// and answers with fixed output: the chosen paths in order, a path holding a
// newline left out with one line, and a cancel.
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "testsupport/files.h"
#include "xlateui/program_config.h"

namespace xlateui::test {
namespace {

namespace fs = std::filesystem;

// Puts a shell script named zenity in front of PATH. A test sets the script's answer by writing
// the files "output" and "status" before it opens the dialog, and reads "args" afterwards.
class MultipleFilesDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = xlate::test::fresh_dir("xlateui_multiple_files");
        fs::create_directories(dir / "bin");
        const fs::path script = dir / "bin" / "zenity";
        // The script reads its answer when it runs, so cases can change it without writing the
        // script again. Every argument is stored with a "|" after it.
        xlate::test::write_text(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" +
                                            (dir / "args").string() + "'\ncat '" + (dir / "output").string() +
                                            "'\nexit $(cat '" + (dir / "status").string() + "')\n");
        fs::permissions(script, fs::perms::owner_all);
        const char* old = std::getenv("PATH");
        saved_path = old != nullptr ? old : "";
        // The old PATH stays behind the new folder because the script itself needs cat.
        setenv("PATH", ((dir / "bin").string() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

    fs::path dir;
    std::string saved_path;
};

TEST_F(MultipleFilesDialog, PathsComeInOrderAndOnesHoldingANewlineAreLeftOutWithALine) {
    const struct {
        const char* name;
        // The separator is a newline, so "/m/odd\nname.xlm" arrives looking like two entries. It
        // has to be reported as one path and dropped whole, with its neighbours kept in order.
        std::string output;
        int status;
        // An exit status of 0 is not enough for true: if the only path is left out, the callback
        // gets a cancel.
        bool chosen;
        std::list<fs::path> paths;
        std::string lines;
    } cases[] = {
        {"two files", "/m/a.xlm\n/m/b c.xlm\n", 0, true, {"/m/a.xlm", "/m/b c.xlm"}, ""},
        {"a newline inside a path",
         "/m/a.xlm\n/m/odd\nname.xlm\n/m/c.xlm\n",
         0,
         true,
         {"/m/a.xlm", "/m/c.xlm"},
         "[brx][ui] a chosen path holds a newline and is left out: /m/odd\nname.xlm\n"},
        {"only a path with a newline",
         "/m/odd\n\n",
         0,
         false,
         {},
         "[brx][ui] a chosen path holds a newline and is left out: /m/odd\n\n"},
        {"cancelled", "", 1, false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::test::write_text(dir / "output", c.output);
        xlate::test::write_text(dir / "status", std::to_string(c.status));
        int calls = 0;
        // Starts as the opposite of the expected value, so a callback that never ran fails the
        // check.
        bool chosen = !c.chosen;
        std::list<fs::path> paths{"unset"};
        testing::internal::CaptureStderr();
        open_multiple_files_dialog([&](bool got, const std::list<fs::path>& got_paths) {
            calls++;
            chosen = got;
            paths = got_paths;
        });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.lines);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(paths, c.paths);
        // The last argument ends in a real newline, which is why one stands before the final bar.
        EXPECT_EQ(xlate::test::read_text(dir / "args"), "--file-selection|--multiple|--separator=\n|");
    }
}

} // namespace
} // namespace xlateui::test
