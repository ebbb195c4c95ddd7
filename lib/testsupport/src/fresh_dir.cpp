#include "testsupport/files.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include <gtest/gtest.h>

// fresh_dir and the scopes that remove its folders, apart from the plain file
// helpers, so a program that only reads and writes files (a fuzz target) links
// no test framework.
namespace xlate::test {

namespace {

// The folders fresh_dir made, by the scope that was open when each was made:
// the running test's, else the running suite's, else the program's. Closing a
// scope removes its folders, so they go when a test fails as when it passes;
// the program's go at exit, also in a death test's child that exits (by
// exit or quick_exit, the runtime's fatal path). Each
// process removes only what it made itself: a forked child holds a copy of
// its parent's list. BRX_KEEP_TEST_FILES keeps them for looking at.
class ScratchFolders {
public:
    static ScratchFolders& get() {
        static ScratchFolders folders;
        return folders;
    }

    void add(const std::filesystem::path& dir) {
        const std::lock_guard lock(mutex_);
        scopes_.back().push_back({dir, ::getpid()});
    }
    void open() {
        const std::lock_guard lock(mutex_);
        scopes_.emplace_back();
    }
    void close() {
        std::vector<Folder> made;
        {
            const std::lock_guard lock(mutex_);
            made = std::move(scopes_.back());
            scopes_.back().clear();
            if (scopes_.size() > 1) {
                scopes_.pop_back();
            }
        }
        if (std::getenv("BRX_KEEP_TEST_FILES") != nullptr) {
            return;
        }
        for (const Folder& folder : made) {
            if (folder.maker == ::getpid()) {
                std::error_code ec;
                std::filesystem::remove_all(folder.path, ec);
            }
        }
    }

    ~ScratchFolders() { close_all(); }

private:
    struct Folder {
        std::filesystem::path path;
        pid_t maker;
    };

    ScratchFolders() {
        std::at_quick_exit([] { get().close_all(); });
    }
    void close_all() {
        while (scopes_.size() > 1) {
            close();
        }
        close();
    }

    std::mutex mutex_;
    std::vector<std::vector<Folder>> scopes_{1};
};

class ScratchScopes : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(const ::testing::TestSuite&) override { ScratchFolders::get().open(); }
    void OnTestStart(const ::testing::TestInfo&) override { ScratchFolders::get().open(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ScratchFolders::get().close(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { ScratchFolders::get().close(); }
};

// Listening from static initialisation puts the scopes in place before
// main runs the first test; gtest keeps the listener to the end.
[[maybe_unused]] const bool g_listening = [] {
    ScratchFolders::get();
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScratchScopes);
    return true;
}();

} // namespace

std::filesystem::path fresh_dir(const std::string& what) {
    static std::atomic<int> counter{0};
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("brx-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ScratchFolders::get().add(dir);
    return dir;
}

} // namespace xlate::test
