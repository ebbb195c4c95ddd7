// Thread names and priorities through the platform layer, and the
// shader-compiler preload's module folder and list.
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "utilities/library_preload.h"
#include "utilities/shader_compiler_preload.h"
#include "utilities/thread_utilities.h"

namespace Glint::test {
namespace {

// Checks thread names and priorities against what Linux itself reports, and the preload code
// through its path splitting and list walking. Names are read from /proc while the named threads
// are held alive, and priorities are read as nice values on a throwaway thread. The list tests
// pass in a loader function that records each path, so no library has to exist.
std::set<std::string> taskNames() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.insert(name);
    }
    return names;
}

TEST(ThreadName, EveryRendererThreadNameShowsWholeInProc) {
    // Linux keeps at most 15 characters of a thread name; the longest here, "Glint Workload", has
    // 14.
    const std::vector<std::string> names = {"Glint Present", "Glint Workload", "Glint Idle",  "Glint Buffer",
                                            "Glint Texture", "Glint Stream",   "Glint Shader"};
    std::mutex mutex;
    std::condition_variable changed;
    size_t named = 0;
    bool done = false;
    std::vector<std::thread> threads;
    for (const std::string& name : names) {
        threads.emplace_back([&, name] {
            platform::set_current_thread_name(name);
            // The name is set before the count goes up, so a full count means that all names are
            // in place. The thread then waits, because its /proc entry goes away when it ends.
            std::unique_lock<std::mutex> lock(mutex);
            named++;
            changed.notify_all();
            changed.wait(lock, [&] { return done; });
        });
    }
    std::set<std::string> seen;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return named == names.size(); });
        // The names are read before done is set, while the workers are still waiting.
        seen = taskNames();
        done = true;
    }
    changed.notify_all();
    // Joining comes before the checks, since destroying a joinable thread ends the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::string& name : names) {
        EXPECT_TRUE(seen.count(name)) << name;
    }
}

TEST(ThreadPriority, SixStepScaleAndNormalBeyondIt) {
    using P = platform::ThreadPriority;
    const struct {
        uint32_t index;
        P priority;
    } cases[] = {{0, P::Idle},        {1, P::Lowest}, {2, P::Low},    {3, P::Normal},
                 {4, P::AboveNormal}, {5, P::High},   {6, P::Normal}, {0xFFFFFFFF, P::Normal}};
    for (const auto& c : cases) {
        EXPECT_EQ(threadPriorityOf(c.index), c.priority) << "index " << c.index;
    }
}

int threadNice() {
    // On Linux the nice value belongs to each thread, and getpriority accepts a thread id here.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

TEST(ThreadPriority, IndexSixLeavesTheThreadAtNormal) {
    const int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    int afterSix = 0;
    int afterTwo = 0;
    // Raising the nice value usually cannot be undone without privileges, so this runs on its own
    // thread and tries index 6 before 2.
    std::thread([&] {
        setCurrentThreadPriority(6);
        afterSix = threadNice();
        setCurrentThreadPriority(2);
        afterTwo = threadNice();
    }).join();
    EXPECT_EQ(afterSix, processNice);
    // Low adds 10 up to the limit of 19: a process at 0 gives 10, one at 12 gives 19.
    EXPECT_EQ(afterTwo, std::min(processNice + 10, 19));
}

TEST(ShaderCompilerPreload, FindsTheModuleFolderAndLoadsNothingHere) {
    std::filesystem::path folder;
    ASSERT_TRUE(rendererModuleFolder(folder));
    // The renderer is linked into this test program.
    EXPECT_EQ(folder, platform::program_folder());
    EXPECT_TRUE(preloadShaderCompilerLibraries());
}

// The slash stays in the result and the later one wins whichever kind it is. A bare file name
// gives an empty folder.
TEST(ShaderCompilerPreload, ModuleFolderEndsAtTheLastSlashOfEitherKind) {
    const struct {
        std::string path;
        std::string folder;
    } cases[] = {
        {"C:\\Games\\BRX\\brx.exe", "C:\\Games\\BRX\\"},
        {"C:/Games/BRX/brx.exe", "C:/Games/BRX/"},
        {"C:/Games\\BRX/brx.exe", "C:/Games\\BRX/"},
        {"C:\\Games/BRX\\brx.exe", "C:\\Games/BRX\\"},
        {"brx.exe", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(folderOfModulePath(c.path), c.folder) << c.path;
    }
}

TEST(ShaderCompilerPreload, MissingRequiredLibraryStopsTheList) {
    const PreloadLibrary list[] = {{"dxil.dll", true}, {"dxcompiler.dll", true}};
    const PreloadLibrary optionalFirst[] = {{"extra.dll", false}, {"dxcompiler.dll", true}};
    std::vector<std::filesystem::path> tried;
    // The path is recorded first, so the size is 1 on the first call, which reports a failure, and
    // larger afterwards, which reports success.
    const auto missingFirst = [&](const std::filesystem::path& path, bool) {
        tried.push_back(path);
        return tried.size() > 1;
    };
    EXPECT_FALSE(preloadLibraryList("/opt/brx/", list, missingFirst));
    EXPECT_EQ(tried, std::vector<std::filesystem::path>{"/opt/brx/dxil.dll"});

    // Clearing the record also makes the loader fail its first call again. This time the missing
    // library is optional, so the walk goes on to the second.
    tried.clear();
    EXPECT_TRUE(preloadLibraryList("/opt/brx/", optionalFirst, missingFirst));
    EXPECT_EQ(tried, (std::vector<std::filesystem::path>{"/opt/brx/extra.dll", "/opt/brx/dxcompiler.dll"}));
}

} // namespace
} // namespace Glint::test
