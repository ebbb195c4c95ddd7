// The stream workers on the driver: requests served newest first through a
// pack file system that records its calls, results reaching the loaded
// replacements through the upload thread, failed loads counted and published
// nowhere, the worker count, names and priority, and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "application/application.h"
#include "texture_file_writers.h"
#include "textures/texture_cache.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

// Stands for an empty walk. Since equals is true for any pair, begin already matches end and a
// walking loop stops before it asks for a path or advances.
class NoFilesIterator : public FileSystemIteratorImplementation {
public:
    const std::string& path() override { return empty; }
    void advance() override {}
    bool equals(const FileSystemIteratorImplementation&) const override { return true; }

private:
    std::string empty;
};

// Files held in memory. getSize of the gate path blocks until the gate opens.
class RecordingFileSystem : public FileSystem {
public:
    FileSystemIterator begin() override { return FileSystemIterator(std::make_shared<NoFilesIterator>()); }
    FileSystemIterator end() override { return begin(); }
    bool load(const std::string& path, uint8_t* buffer, uint64_t size) override {
        std::lock_guard lock(mutex);
        // Noted before the checks, so failed reads show up in loadCalls too.
        loads.push_back(path);
        const auto file = files.find(path);
        // The request must match the stored size exactly; a claimed size that differs from it
        // therefore makes the read fail.
        if (file == files.end() || file->second.size() != size) {
            return false;
        }
        std::copy(file->second.begin(), file->second.end(), buffer);
        return true;
    }
    uint64_t getSize(const std::string& path) override {
        std::unique_lock lock(mutex);
        // Recorded before the gate blocks, so sizeCalls gives the order in which the worker took
        // up the requests.
        sizes.push_back(path);
        if (path == gatePath) {
            gateEntered = true;
            changed.notify_all();
            // Waiting releases the mutex, so the test can still call openGate or sizeCalls while
            // the worker is held here. The gate never shuts again: later calls for this path pass
            // straight through.
            changed.wait(lock, [this] { return gateOpen; });
        }
        const auto claimed = claimedSizes.find(path);
        if (claimed != claimedSizes.end()) {
            return claimed->second;
        }
        const auto file = files.find(path);
        return file == files.end() ? 0 : file->second.size();
    }
    // Goes through getSize, so it is recorded as a size call and can block at the gate as well.
    bool exists(const std::string& path) override { return getSize(path) > 0; }
    std::string makeCanonical(const std::string& path) override { return path; }

    void waitForGate() {
        std::unique_lock lock(mutex);
        // The flag stays set, so this returns at once if the worker reached the gate first.
        changed.wait(lock, [this] { return gateEntered; });
    }
    void openGate() {
        std::lock_guard lock(mutex);
        gateOpen = true;
        changed.notify_all();
    }
    std::vector<std::string> sizeCalls() {
        std::lock_guard lock(mutex);
        return sizes;
    }
    std::vector<std::string> loadCalls() {
        std::lock_guard lock(mutex);
        return loads;
    }

    // This map and the two members below are public and written without the mutex, so a test must
    // fill them before makeCache hands the object to the workers.
    std::map<std::string, std::vector<uint8_t>> files;
    std::map<std::string, uint64_t> claimedSizes;
    std::string gatePath = "gate.png";

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool gateEntered = false;
    bool gateOpen = false;
    std::vector<std::string> sizes;
    std::vector<std::string> loads;
};

struct StreamThread {
    std::string name;
    int nice = 0;
};

// The nice value of a task: field 19 of its stat file, counted after the
// name in parentheses.
int niceOf(const std::filesystem::path& stat) {
    std::ifstream file(stat);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A thread name may itself contain spaces or parentheses, so the search is for the last
    // closing one. Skipping it and the space after it puts the stream at field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    // The empty body is enough: after 17 reads, fields 3 to 19, `field` holds the nice value.
    for (int i = 3; i <= 19 && fields >> field; i++) {
    }
    return std::stoi(field);
}

// Lists the threads of this process through /proc, one folder per thread. Linux keeps at most 15
// characters of a name in comm, so a longer `wanted` would never match.
std::vector<StreamThread> threadsNamed(const std::string& wanted) {
    std::vector<StreamThread> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == wanted) {
            threads.push_back({name, niceOf(task.path() / "stat")});
        }
    }
    return threads;
}

class StreamWorkerTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        direct_ =
            std::make_unique<RenderWorker>(device_.get(), "Texture Direct", strata::RenderCommandListType::DIRECT);
        copy_ = std::make_unique<RenderWorker>(device_.get(), "Texture Copy", strata::RenderCommandListType::COPY);
        const std::filesystem::path folder = xlate::test::fresh_dir("stream_workers");
        png_ = imageMagickFile(folder, "-size 8x8 xc:'rgba(200,100,50,1)'", "a.png");
        ASSERT_FALSE(png_.empty());
    }
    void TearDown() override {
        // The cache holds plain pointers to both render workers, so it must be gone before they
        // are.
        cache_.reset();
        copy_.reset();
        direct_.reset();
        VulkanTest::TearDown();
    }

    // A cache whose stream workers read one pack, `files`.
    void makeCache(uint32_t workers, std::unique_ptr<RecordingFileSystem> files) {
        // Ownership moves into the cache below; this pointer stays usable only until the cache
        // drops the pack.
        files_ = files.get();
        cache_ = std::make_unique<TextureCache>(direct_.get(), copy_.get(), workers, nullptr);
        cache_->setReplacementMemoryBudget(uint64_t(1) << 30);
        std::vector<std::unique_ptr<FileSystem>> packs;
        // The list holds unique_ptrs, which cannot be copied out of an initializer list, hence the
        // push_back. The pack gets index 0, the first number in the tests' requests.
        packs.push_back(std::move(files));
        cache_->replacePackFileSystems(std::move(packs));
    }

    std::unique_ptr<RenderWorker> direct_;
    std::unique_ptr<RenderWorker> copy_;
    std::unique_ptr<TextureCache> cache_;
    RecordingFileSystem* files_ = nullptr;
    std::vector<uint8_t> png_;
};

TEST_F(StreamWorkerTest, TheNewestRequestIsLoadedFirstAndReachesTheLoadedReplacements) {
    auto files = std::make_unique<RecordingFileSystem>();
    for (const char* name : {"gate.png", "a.png", "b.png", "c.png"}) {
        files->files[name] = png_;
    }
    makeCache(1, std::move(files));
    cache_->queueStreamRequest({0, "gate.png", false});
    files_->waitForGate();
    cache_->queueStreamRequest({0, "a.png", false});
    cache_->queueStreamRequest({0, "b.png", false});
    cache_->queueStreamRequest({0, "c.png", true});
    files_->openGate();
    // First the workers must run dry, then their results must be published; in the other order a
    // load still running could add a result after the second wait.
    cache_->waitForStreamIdle(false);
    cache_->waitForStreamResults();
    EXPECT_EQ(files_->sizeCalls(), (std::vector<std::string>{"gate.png", "c.png", "b.png", "a.png"}));
    for (const char* name : {"gate.png", "a.png", "b.png", "c.png"}) {
        EXPECT_TRUE(cache_->hasLoadedReplacement(0, name)) << name;
    }
    // Replacements are looked up by pack index and path together, so the same name in another pack
    // is not found.
    EXPECT_FALSE(cache_->hasLoadedReplacement(1, "a.png"));
    EXPECT_EQ(cache_->streamStatistics().loads, 4u);
    // 8 x 8 RGBA8 rows pitched to 256 bytes; the preloaded one also counts
    // as used.
    const TextureCache::Statistics statistics = cache_->statistics();
    EXPECT_EQ(statistics.usedMemory, 2048u);
    EXPECT_EQ(statistics.cachedMemory, 4 * 2048u);
}

TEST_F(StreamWorkerTest, FailedLoadsAreCountedAndPublishNothing) {
    auto files = std::make_unique<RecordingFileSystem>();
    // Begins like a PNG but breaks off into junk, so it can be read and then fails in decoding.
    files->files["broken.png"] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    files->files["short.png"] = png_;
    // One byte more than the file holds, so the read itself fails.
    files->claimedSizes["short.png"] = png_.size() + 1;
    files->claimedSizes["huge.png"] = (256ull << 20) + 1;
    makeCache(1, std::move(files));
    // Failed loads must print nothing. The capture ends only after both waits, so it covers the
    // worker's output as well.
    testing::internal::CaptureStderr();
    for (const char* name : {"missing.png", "broken.png", "short.png", "huge.png", ""}) {
        cache_->queueStreamRequest({0, name, false});
    }
    cache_->queueStreamRequest({3, "broken.png", false}); // no such pack
    cache_->waitForStreamIdle(false);
    cache_->waitForStreamResults();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The empty path is skipped without a load.
    EXPECT_EQ(cache_->streamStatistics().loads, 5u);
    for (const char* name : {"missing.png", "broken.png", "short.png", "huge.png"}) {
        EXPECT_FALSE(cache_->hasLoadedReplacement(0, name)) << name;
    }
    // Files above 256 MiB are not read at all.
    const std::vector<std::string> loads = files_->loadCalls();
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "huge.png"), 0);
    // Exactly one read shows that a failed load is not retried and that the request for pack 3 did
    // not fall back to pack 0.
    EXPECT_EQ(std::count(loads.begin(), loads.end(), "broken.png"), 1);
}

TEST_F(StreamWorkerTest, AQuarterOfTheThreadsNamedAndBelowNormal) {
    // A quarter rounded down, but at least one: 12 gives 3, while 3 / 4 = 0 is raised to 1.
    const struct { uint32_t threads, workers; } counts[] = {{12, 3}, {2, 1}, {3, 1}, {1, 1}};
    for (const auto& c : counts) {
        EXPECT_EQ(applicationThreadCounts(c.threads).texture, c.workers) << c.threads;
    }
    const size_t before = threadsNamed("Glint Stream").size();
    makeCache(applicationThreadCounts(12).texture, std::make_unique<RecordingFileSystem>());
    EXPECT_EQ(cache_->streamWorkerCount(), 3u);
    cache_->waitForStreamIdle(false); // every worker has named itself
    const std::vector<StreamThread> threads = threadsNamed("Glint Stream");
    EXPECT_EQ(threads.size(), before + 3);
    // Linux keeps a nice value per thread, so the workers are compared with the calling thread
    // plus 10. The clamp matters when the tests already run at low priority: 12 expects 19, not
    // 22.
    const int expected = std::clamp(niceOf("/proc/thread-self/stat") + 10, -20, 19);
    for (const StreamThread& thread : threads) {
        EXPECT_EQ(thread.nice, expected);
    }
    cache_.reset();
    // Destroying the cache must end its workers before it returns, or their names would still be
    // listed.
    EXPECT_EQ(threadsNamed("Glint Stream").size(), before);
}

TEST_F(StreamWorkerTest, StoppingDropsQueuedRequestsAndFinishesTheRunningLoad) {
    auto files = std::make_unique<RecordingFileSystem>();
    for (const char* name : {"gate.png", "x.png", "y.png"}) {
        files->files[name] = png_;
    }
    makeCache(1, std::move(files));
    cache_->queueStreamRequest({0, "gate.png", false});
    files_->waitForGate();
    cache_->queueStreamRequest({0, "x.png", false});
    cache_->queueStreamRequest({0, "y.png", false});
    // The destructor's first step: drop the queue and wait for the loads.
    std::thread stopping([this] { cache_->waitForStreamIdle(true); });
    // The gate must stay shut until the queue is empty; opened sooner, the worker could take y.png
    // before it is dropped. The running gate.png is not in this count, or the loop would never
    // end.
    while (cache_->queuedStreamRequests() != 0) {
        std::this_thread::yield();
    }
    files_->openGate();
    stopping.join();
    cache_->waitForStreamResults();
    EXPECT_TRUE(cache_->hasLoadedReplacement(0, "gate.png"));
    // No size call for x.png or y.png: they were dropped before a worker touched them.
    EXPECT_EQ(files_->sizeCalls(), std::vector<std::string>{"gate.png"});
    files_ = nullptr; // the cache owns it
    cache_.reset();
}

TEST_F(StreamWorkerTest, ReplacingTheFileSystemsWaitsForTheLoadReadingThem) {
    auto files = std::make_unique<RecordingFileSystem>();
    files->files["gate.png"] = png_;
    makeCache(1, std::move(files));
    cache_->queueStreamRequest({0, "gate.png", false});
    files_->waitForGate();
    std::atomic<bool> replaced{false};
    // Replacing blocks while a worker is inside the old pack, so it needs a thread of its own; the
    // flag is set only after the call returns.
    std::thread loader([&] {
        cache_->replacePackFileSystems({});
        replaced = true;
    });
    // The worker still reads the old pack: the loader cannot have replaced it.
    std::this_thread::yield();
    EXPECT_FALSE(replaced.load());
    files_->openGate();
    loader.join();
    EXPECT_TRUE(replaced.load());
    cache_->waitForStreamIdle(false);
    cache_->waitForStreamResults();
    // A result loaded from the old pack is still published after that pack has been replaced.
    EXPECT_TRUE(cache_->hasLoadedReplacement(0, "gate.png"));
    files_ = nullptr;
    // No pack is left at index 0, but the request still counts as a load, which makes two.
    cache_->queueStreamRequest({0, "gate.png", false});
    cache_->waitForStreamIdle(false);
    EXPECT_EQ(cache_->streamStatistics().loads, 2u);
}

} // namespace
} // namespace Glint::test
