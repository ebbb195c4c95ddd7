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
// the program's go at exit and quick_exit (the runtime's fatal path). A child
// process (a fork, a death test's statement) may end without either (_Exit, a
// signal), so it makes its folders inside "brx-children-<parent pid>", which
// the parent removes as each of its scopes closes; each process removes only
// what it made itself. BRX_KEEP_TEST_FILES keeps them for looking at.
class ScratchFolders {
public:
    static ScratchFolders& get() {
        static ScratchFolders folders;
        return folders;
    }

    // Where this process makes its folders.
    std::filesystem::path base() const {
        if (!in_child()) {
            return std::filesystem::temp_directory_path();
        }
        const std::filesystem::path children = std::filesystem::temp_directory_path() / children_name(::getppid());
        std::filesystem::create_directories(children);
        return children;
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
        std::error_code ec;
        for (const Folder& folder : made) {
            if (folder.maker == ::getpid()) {
                std::filesystem::remove_all(folder.path, ec);
            }
        }
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        if (!ec) {
            std::filesystem::remove_all(tmp / children_name(::getpid()), ec);
        }
    }

    ~ScratchFolders() { close_all(); }

private:
    struct Folder {
        std::filesystem::path path;
        pid_t maker;
    };

    ScratchFolders() : first_pid_(::getpid()) {
        std::at_quick_exit([] { get().close_all(); });
    }
    // A forked child, or the run of a death test's statement in a process
    // that gtest started for it.
    bool in_child() const { return ::getpid() != first_pid_ || !GTEST_FLAG_GET(internal_run_death_test).empty(); }
    static std::string children_name(pid_t parent) { return "brx-children-" + std::to_string(parent); }
    void close_all() {
        while (scopes_.size() > 1) {
            close();
        }
        close();
    }

    const pid_t first_pid_;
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
    const std::filesystem::path dir = ScratchFolders::get().base() / ("brx-" + what + "-" + std::to_string(::getpid()) +
                                                                      "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ScratchFolders::get().add(dir);
    return dir;
}

} // namespace xlate::test
