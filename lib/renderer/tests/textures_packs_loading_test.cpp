// Texture packs on the driver, from disk to a cached texture's slot: a
// folder and its archives replacing a texture by the image named by its
// hash, a streamed entry's low-mip image first, preloads in before the load
// returns, later packs winning, a path that cannot be opened leaving nothing
// loaded, and the one folder pack edited and saved.
#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "low_mip_writer.h"
#include "shaders/shader_library.h"
#include "testsupport/files.h"
#include "texture_file_writers.h"
#include "textures/replacement_resolution.h"
#include "textures/texture_cache.h"
#include "textures/tmem_hasher.h"
#include "textures_pack_fixture.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

namespace fs = std::filesystem;
using xlateui::renderer::ReplacementDirectory;

constexpr uint64_t kHash = 0x0123456789abcdefull;
constexpr uint64_t kOtherHash = 0x00000000feedf00dull;

// Uses the resolver's own spelling of a hash, so the names of the test's images and the database
// entries match what a lookup builds.
std::string hex(uint64_t hash) {
    return ReplacementResolver::hashToPath(hash);
}

// A version-5 database of entries named by their hashes (no path) unless a
// path is given.
struct Entry {
    uint64_t hash = kHash;
    const char* operation = "stall";
    std::string path;
};
// Writes the database as text, so the loader's own parsing is exercised. An entry without a path
// gets no "path" key at all, which leaves the image to be found by its hash.
std::string databaseOf(const std::vector<Entry>& entries, uint32_t hashVersion = 5) {
    std::string text = R"({"configuration": {"configurationVersion": 3, "hashVersion": )" +
                       std::to_string(hashVersion) + R"(}, "textures": [)";
    for (size_t i = 0; i < entries.size(); i++) {
        text += std::string(i == 0 ? "" : ", ") + R"({"hashes": {"glint": ")" + hex(entries[i].hash) +
                R"("}, "operation": ")" + entries[i].operation + "\"" +
                (entries[i].path.empty() ? "" : R"(, "path": ")" + entries[i].path + "\"") + "}";
    }
    return text + "]}";
}

// Runs the real cache with its workers on a device that holds two small textures. A test writes
// packs under root_, loads them, and asks through a lookup which image the slot of a hash shows.
// The loading happens on other threads, so the result can be read only after settle() or an
// explicit wait.
class TexturePackTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        direct_ =
            std::make_unique<RenderWorker>(device_.get(), "Texture Direct", strata::RenderCommandListType::DIRECT);
        copy_ = std::make_unique<RenderWorker>(device_.get(), "Texture Copy", strata::RenderCommandListType::COPY);
        cache_ = std::make_unique<TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
        // One GiB, far above what these images need, so no replacement is unloaded for lack of
        // room.
        cache_->setReplacementMemoryBudget(1ull << 30);
        root_ = xlate::test::fresh_dir("texture_packs");
        for (uint64_t hash : {kHash, kOtherHash}) {
            const std::vector<uint8_t> tmem = tmemOf(hash);
            // The hash is given and not computed from the TMEM bytes. An older version's hash of
            // the same texture therefore has to be worked out from the bytes, as a test below
            // does.
            cache_->queueGPUUpload(hash, 1, tmem.data(), int32_t(tmem.size()), 8, 8, 0, tileOf(), true);
        }
        // Without this wait a test could look up a hash before its texture has a slot.
        cache_->waitForGPUUploads();
    }
    void TearDown() override {
        // The cache holds plain pointers to the workers and the library, so it goes first. The
        // device belongs to the base class and goes last.
        cache_.reset();
        copy_.reset();
        direct_.reset();
        library_.reset();
        VulkanTest::TearDown();
    }

    // Fills TMEM with the lowest byte of the hash, 0xef and 0x0d for the two textures, so their
    // contents differ.
    static std::vector<uint8_t> tmemOf(uint64_t hash) { return std::vector<uint8_t>(4096, uint8_t(hash)); }
    static TileDescriptor tileOf() {
        TileDescriptor tile;
        tile.siz = 2;
        tile.line = 2;
        return tile;
    }

    // A folder pack: its database and one PNG of `side` x `side` per name.
    fs::path pack(const std::string& name, const std::string& database,
                  const std::vector<std::pair<std::string, uint32_t>>& images) {
        const fs::path folder = root_ / name;
        fs::create_directories(folder);
        xlate::test::write_text(folder / "glint.json", database);
        for (const auto& [file, side] : images) {
            const std::string size = std::to_string(side) + "x" + std::to_string(side);
            // The red value is eight times the side, so a texel tells which image is shown: 16
            // gives 128. Sides must stay below 32 for the value to fit a byte.
            EXPECT_FALSE(
                imageMagickFile(folder, "-size " + size + " xc:'rgba(" + std::to_string(side * 8) + ",100,50,1)'", file)
                    .empty());
        }
        return folder;
    }
    // The order of the paths is the order of the packs, and a later one wins. It settles after a
    // failed load too, so the checks that follow see the final state.
    bool load(const std::vector<fs::path>& paths) {
        std::vector<ReplacementDirectory> packs;
        for (const fs::path& path : paths) {
            packs.push_back({path, ""});
        }
        const bool loaded = cache_->loadReplacementDirectories(packs);
        settle();
        return loaded;
    }
    // Every update applied, streamed files included.
    void settle() {
        // The first wait lets the upload thread apply the load, which may ask for files to be
        // streamed. The second lets those files be read, and the third lets the upload thread put
        // them into their slots.
        cache_->waitForUploadThreadIdle();
        cache_->waitForStreamIdle(false);
        cache_->waitForUploadThreadIdle();
    }
    // The width of the image the slot of `hash` shows instead of its own, 0
    // for none.
    uint32_t shownWidth(uint64_t hash) {
        TextureLookup lookup;
        EXPECT_TRUE(cache_->useTexture(hash, 2, lookup));
        // With a replacement the lookup's size is that of the replacement, so the width tells the
        // images apart; each test gives its images different sides.
        return lookup.hasReplacement ? uint32_t(lookup.size[0]) : 0;
    }
    bool shownHalfShifted(uint64_t hash) {
        TextureLookup lookup;
        cache_->useTexture(hash, 2, lookup);
        return lookup.shiftHalf;
    }
    // The first texel of the image the slot shows.
    std::vector<uint8_t> shownTexel(uint64_t hash) {
        TextureLookup lookup;
        cache_->useTexture(hash, 2, lookup);
        strata::RenderTexture* image = nullptr;
        {
            // The lock covers only the read of the table, which the cache's threads may change.
            // The copy runs without it, so the test has to be settled for the image to stay in
            // place.
            std::lock_guard lock(cache_->textureMapMutex());
            image = cache_->tables().textures[lookup.slot].replacement;
        }
        if (image == nullptr) {
            // An empty result makes the caller's comparison fail instead of reading from an image
            // that is not there.
            return {};
        }
        auto readback = device_->createBuffer({4, strata::RenderHeapType::READBACK});
        submitCommands([&](strata::RenderCommandList& list) {
            strata::test::recordReadback(list, image, readback.get(), strata::RenderFormat::R8G8B8A8_UNORM, 1, 1);
        });
        return strata::test::readBack<uint8_t>(*readback, 4);
    }

    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<RenderWorker> direct_;
    std::unique_ptr<RenderWorker> copy_;
    std::unique_ptr<TextureCache> cache_;
    fs::path root_;
};

TEST_F(TexturePackTest, AFolderOrArchivePackReplacesATextureByTheImageNamedByItsHash) {
    const fs::path folder = pack("folder", databaseOf({{kHash, "stall"}}), {{hex(kHash) + ".png", 16}});
    // The same folder as an archive, once with its members stored and once deflated, so both ways
    // of reading a member must give the same image.
    ASSERT_TRUE(zipFolder(folder, root_ / "stored.glz", "-0"));
    ASSERT_TRUE(zipFolder(folder, root_ / "deflated.glz", "-9"));
    for (const fs::path& path : {folder, root_ / "stored.glz", root_ / "deflated.glz"}) {
        SCOPED_TRACE(path.filename().string());
        ASSERT_TRUE(load({path}));
        EXPECT_TRUE(cache_->hasReplacement(kHash));
        EXPECT_EQ(shownWidth(kHash), 16u);
        // The 16 x 16 image has red 16 * 8 = 128, which shows that the pixels arrived and not just
        // the size.
        EXPECT_EQ(shownTexel(kHash), (std::vector<uint8_t>{128, 100, 50, 255}));
        EXPECT_EQ(shownWidth(kOtherHash), 0u);
        // Only a folder can be edited and saved; an archive loaded alone does not count as one.
        EXPECT_EQ(cache_->singleFolderLoaded(), path == folder);
        // Each round ends with nothing loaded, so the next path cannot pass on the image of the
        // one before.
        cache_->clearReplacements();
        EXPECT_EQ(shownWidth(kHash), 0u);
        EXPECT_FALSE(cache_->hasReplacement(kHash));
        EXPECT_EQ(cache_->getReplacementStats().used, 0u);
    }
}

TEST_F(TexturePackTest, AStreamedEntryShowsItsLowMipImageUntilTheWorkerDeliversTheFile) {
    const std::string file = hex(kHash) + ".png";
    const fs::path folder = pack("stream", databaseOf({{kHash, "stream"}}), {{file, 16}});
    RecordSpec lowMip;
    lowMip.dxgi = kDXGIRGBA8;
    lowMip.width = lowMip.height = 4;
    lowMip.path = file;
    // 1024 bytes are the four rows of the image at 256 bytes each.
    lowMip.mips = {{1024, 256}};
    xlate::test::write_file(folder / "glint-low-mip-cache.bin", fileOf({lowMip}));
    // The second batch after the load is the one that takes the streamed file.
    std::promise<void> inFileBatch, released;
    std::shared_future<void> release = released.get_future().share();
    int batches = 0;
    // The hook counts batches and holds the second one until the test releases it. In between the
    // slot must show what the first batch put there.
    cache_->setBatchHook([&] {
        if (++batches == 2) {
            inFileBatch.set_value();
            release.wait();
        }
    });
    // Calls the cache directly: load() would settle, and settling waits for the very batch that
    // the hook is holding back.
    ASSERT_TRUE(cache_->loadReplacementDirectories({{folder, ""}}));
    // Once the second batch has been reached the first is finished, so the low-mip image must be
    // in its slot.
    inFileBatch.get_future().wait();
    EXPECT_EQ(shownWidth(kHash), 4u);
    EXPECT_GT(cache_->getReplacementStats().used, 0u) << "low-mip images count as used";
    released.set_value();
    // The held batch finishes and the full image of 16 x 16 takes the place of the 4 x 4 one.
    cache_->waitForUploadThreadIdle();
    EXPECT_EQ(shownWidth(kHash), 16u);
    EXPECT_TRUE(cache_->hasLoadedReplacement(0, file));
    // The hook refers to local variables of this test, so it is taken off before they go out of
    // scope.
    cache_->setBatchHook(nullptr);
}

TEST_F(TexturePackTest, PreloadedImagesAreLoadedBeforeThePackLoadReturns) {
    const fs::path folder =
        pack("preload", databaseOf({{kHash, "preload", "a/first"}, {kOtherHash, "preload", "second.png"}}),
             {{"second.png", 8}});
    fs::create_directories(folder / "a");
    // The entry's path is "a/first" without an extension; the lookup has to find the file with
    // ".png" added.
    imageMagickFile(folder / "a", "-size 4x4 xc:red", "first.png");
    // Called without settle(), because the counts below must hold at the moment the load returns.
    ASSERT_TRUE(cache_->loadReplacementDirectories({{folder, ""}}));
    EXPECT_EQ(cache_->queuedStreamRequests(), 0u);
    EXPECT_EQ(cache_->streamStatistics().loads, 2u);
    // The files have been read by now, but the slots are filled by the upload thread, which needs
    // its own wait.
    cache_->waitForUploadThreadIdle();
    EXPECT_TRUE(cache_->hasLoadedReplacement(0, "a/first.png"));
    EXPECT_EQ(shownWidth(kHash), 4u);
    EXPECT_EQ(shownWidth(kOtherHash), 8u);
    // Preloaded images are pinned: 4 and 8 rows pitched to 256 bytes.
    EXPECT_EQ(cache_->getReplacementStats().used, 12 * 256u);
}

TEST_F(TexturePackTest, ALaterPackWinsAndTheEarlierOneShowsOnceItIsRemoved) {
    const fs::path a = pack("a", databaseOf({{kHash, "stall"}}), {{hex(kHash) + ".png", 8}});
    const fs::path b = pack("b", databaseOf({{kHash, "stream"}}), {{hex(kHash) + ".png", 16}});
    // Both packs name the same hash; the side of the shown image, 8 or 16, tells which one won.
    ASSERT_TRUE(load({a, b}));
    EXPECT_EQ(shownWidth(kHash), 16u);
    EXPECT_FALSE(cache_->singleFolderLoaded()) << "two folders are no pack to edit";
    // Edits and saves are refused while two folders are loaded, even though the named file exists
    // in both.
    EXPECT_FALSE(cache_->replaceTexture(kOtherHash, hex(kHash) + ".png", ReplacementShift::None));
    EXPECT_FALSE(cache_->saveReplacementDatabase());
    // A load replaces the whole set of packs, so loading `a` alone takes `b` away.
    ASSERT_TRUE(load({a}));
    EXPECT_EQ(shownWidth(kHash), 8u);
    // An empty list is a valid load that leaves nothing replaced.
    ASSERT_TRUE(load({}));
    EXPECT_EQ(shownWidth(kHash), 0u);
}

// With two packs the panel reports the first folder, but the record comes from the last pack that
// holds the hash.
TEST_F(TexturePackTest, TheReplacementPanelSeesThePackLoadedLastThatHoldsAHash) {
    const fs::path a = pack("a", databaseOf({{kHash, "stall"}, {kOtherHash, "stall"}}),
                            {{hex(kHash) + ".png", 8}, {hex(kOtherHash) + ".png", 8}});
    const fs::path b = pack("b", databaseOf({{kHash, "stream"}}, 4), {{hex(kHash) + ".png", 16}});
    ASSERT_TRUE(load({a, b}));
    TextureCache::ReplacementPanelState state = cache_->replacementPanelState(kHash);
    EXPECT_FALSE(state.singleFolder);
    EXPECT_EQ(state.folder, a);
    ASSERT_TRUE(state.found);
    // The index is the pack's position in the list given to the load: 1 is `b`, and 0 is `a`, the
    // only one with the other hash.
    EXPECT_EQ(state.record.fileSystemIndex, 1u);
    EXPECT_EQ(cache_->replacementPanelState(kOtherHash).record.fileSystemIndex, 0u);
    EXPECT_FALSE(cache_->replacementPanelState(0x1234).found);

    ASSERT_TRUE(load({b}));
    state = cache_->replacementPanelState(kHash);
    EXPECT_TRUE(state.singleFolder);
    // Read from the pack's own database; `b` was written with version 4 instead of the default 5.
    EXPECT_EQ(state.hashVersion, 4u);
    EXPECT_EQ(state.folder, b);
}

TEST_F(TexturePackTest, EachPackIsLookedUpWithTheHashOfItsOwnVersion) {
    // Uses the same bytes, tile, size and TLUT as the upload in SetUp. Any difference would give a
    // hash that the cache never looks up.
    const uint64_t version3 = TMEMHasher::hashVersioned(tmemOf(kHash).data(), tileOf(), 8, 8, 0, 3);
    ASSERT_NE(version3, kHash);
    const fs::path old = pack("old", databaseOf({{version3, "stall"}}, 3), {{hex(version3) + ".png", 4}});
    const fs::path current = pack("current", databaseOf({{kOtherHash, "stall"}}), {{hex(kOtherHash) + ".png", 8}});
    ASSERT_TRUE(load({old, current}));
    // The texture is known to the cache by kHash, yet it is found in the old pack through its
    // version-3 hash, while the other pack is searched with the version-5 one.
    EXPECT_EQ(shownWidth(kHash), 4u);
    EXPECT_EQ(shownWidth(kOtherHash), 8u);
    // A version-5 pack knows the texture only by its own hash.
    const fs::path misnamed = pack("misnamed", databaseOf({{version3, "stall"}}), {{hex(version3) + ".png", 4}});
    // The same entry and image as in the old pack, but the database says version 5, so the
    // version-3 hash in it matches nothing.
    ASSERT_TRUE(load({misnamed}));
    EXPECT_EQ(shownWidth(kHash), 0u);
}

TEST_F(TexturePackTest, APathThatCannotBeOpenedFailsTheLoadWithNothingLoaded) {
    const fs::path a = pack("a", databaseOf({{kHash, "stall"}}), {{hex(kHash) + ".png", 8}});
    // The link leads to a pack that loads by its real path, so a refusal here is about the link
    // itself.
    fs::create_directory_symlink(a, root_ / "link");
    xlate::test::write_text(root_ / "not-a-zip.glz", "text");
    const struct {
        fs::path second;
        const char* message;
    } cases[] = {
        {root_ / "missing", "Failed to identify what type of filesystem the path is.\n"},
        {root_ / "link", "Failed to identify what type of filesystem the path is.\n"},
        {fs::path(), "Failed to identify what type of filesystem the path is.\n"},
        {root_ / "not-a-zip.glz", "Failed to load file system as a pack for replacements.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second.string());
        // Each round begins with a working pack on show. The failing load then has something to
        // clear, and leftovers of the round before cannot hide a failure.
        ASSERT_TRUE(load({a}));
        ASSERT_EQ(shownWidth(kHash), 8u);
        testing::internal::CaptureStderr();
        // The first pack could be opened; the second one's failure has to undo it as well.
        EXPECT_FALSE(load({a, c.second}));
        // Compares the whole of stderr, so an extra or a repeated message fails the test too.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(shownWidth(kHash), 0u);
        EXPECT_FALSE(cache_->hasReplacement(kHash));
        EXPECT_EQ(cache_->getReplacementStats().cached, 0u);
    }
}

// Whether the process has `file` open or mapped.
bool processHolds(const fs::path& file) {
    // The links in /proc name resolved paths, so the file's own path is resolved before comparing.
    const std::string name = fs::canonical(file).string();
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A descriptor that cannot be read gives an empty path, which equals no file name, so it
        // is passed over.
        if (fs::read_symlink(entry.path(), error) == name) {
            return true;
        }
    }
    // A mapping outlives the descriptor it was made from, so a file can still be held when no open
    // descriptor shows it.
    return xlate::test::read_text("/proc/self/maps").find(name) != std::string::npos;
}

TEST_F(TexturePackTest, AClearOrAFailedLoadReleasesEveryPackItHeld) {
    const fs::path folder = pack("held", databaseOf({{kHash, "stall"}}), {{hex(kHash) + ".png", 8}});
    const fs::path archive = root_ / "held.glz";
    ASSERT_TRUE(zipFolder(folder, archive, "-9"));
    ASSERT_TRUE(load({archive}));
    // Shows that processHolds can see the archive while it is loaded; otherwise the checks for
    // false below would prove nothing.
    ASSERT_TRUE(processHolds(archive));
    cache_->clearReplacements();
    EXPECT_FALSE(processHolds(archive));

    ASSERT_TRUE(load({archive}));
    // The archive opens before the missing path fails, so the load itself must let go of it again.
    EXPECT_FALSE(load({archive, root_ / "missing"}));
    EXPECT_FALSE(processHolds(archive));
    EXPECT_FALSE(cache_->saveReplacementDatabase());

    ASSERT_TRUE(load({folder}));
    // The same for a folder: its editable database is filled by the load and must be empty after
    // the clear, with nothing left to save.
    ASSERT_FALSE(cache_->editableDatabase().textures.empty());
    cache_->clearReplacements();
    EXPECT_TRUE(cache_->editableDatabase().textures.empty());
    EXPECT_FALSE(cache_->saveReplacementDatabase());
}

// Runs `save` with the file permissions of an ordinary user, so a read-only
// folder refuses writes also to root.
bool asOrdinaryUser(const std::function<bool()>& save) {
    const bool root = geteuid() == 0;
    if (root) {
        // Changes the user only for file access and only on the calling thread, so the save must
        // do its writing on this thread to be refused.
        setfsuid(65534);
    }
    const bool saved = save();
    if (root) {
        // Root's file access returns before the caller changes permissions or removes files.
        setfsuid(0);
    }
    return saved;
}

// Follows one folder through edits, saves, a refused save and reloads. The file being replaced is
// kept as "glint.json.old", so after each successful save that copy must equal the text read just
// before it.
TEST_F(TexturePackTest, TheOneFolderPackIsEditedAndEachSaveKeepsTheFileItReplaces) {
    const std::string original = databaseOf({{kHash, "stall"}});
    const fs::path folder = pack("edit", original, {{hex(kHash) + ".png", 8}, {"new.png", 16}});
    ASSERT_TRUE(load({folder}));
    ASSERT_TRUE(cache_->singleFolderLoaded());
    // A hash without an entry is left alone.
    cache_->setReplacementShift(kOtherHash, ReplacementShift::None);
    // The shift was set for a hash the database does not hold, and the count shows that no entry
    // was created for it.
    EXPECT_EQ(cache_->editableDatabase().textures.size(), 1u);

    // Adds an entry for a hash that had none. The image lies in the folder but was not named by
    // the database as loaded.
    ASSERT_TRUE(cache_->replaceTexture(kOtherHash, "new.png", ReplacementShift::None));
    settle();
    EXPECT_EQ(shownWidth(kOtherHash), 16u);
    EXPECT_FALSE(cache_->replaceTexture(kOtherHash, "missing.png", ReplacementShift::None));

    ASSERT_TRUE(cache_->saveReplacementDatabase());
    const std::string first = xlate::test::read_text(folder / "glint.json");
    EXPECT_EQ(xlate::test::read_text(folder / "glint.json.old"), original);
    EXPECT_NE(first.find("\"" + hex(kOtherHash) + "\""), std::string::npos);
    // The path is saved without its extension, although the edit named "new.png".
    EXPECT_NE(first.find("\"path\": \"new\""), std::string::npos);
    cache_->setReplacementOperation(kOtherHash, ReplacementOperation::Preload);
    ASSERT_TRUE(cache_->saveReplacementDatabase());
    const std::string second = xlate::test::read_text(folder / "glint.json");
    EXPECT_NE(second, first);
    // The kept copy is the first save, not the original text: one step back, replaced each time.
    EXPECT_EQ(xlate::test::read_text(folder / "glint.json.old"), first);
    // The new text is written under this name first, and a finished save leaves none of it behind.
    EXPECT_FALSE(fs::exists(folder / "glint.json.new"));

    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // A further edit gives the refused save something new to write, so an unchanged file below
    // means that the write did not happen.
    cache_->setReplacementShift(kOtherHash, ReplacementShift::Half);
    EXPECT_FALSE(asOrdinaryUser([&] { return cache_->saveReplacementDatabase(); }));
    // Gives the owner write access again, without which the file could not be removed further
    // down.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(xlate::test::read_text(folder / "glint.json"), second);
    // Reads the pack from disk again, so the edited entry must come from the saved file and not
    // from memory.
    ASSERT_TRUE(load({folder}));
    EXPECT_EQ(shownWidth(kOtherHash), 16u);

    // Without "glint.json" the copy the last save kept is read.
    fs::remove(folder / "glint.json");
    // The entry for the new image was already in the first save, so either of the two saved texts
    // shows it.
    ASSERT_TRUE(load({folder}));
    EXPECT_EQ(shownWidth(kOtherHash), 16u);
}

TEST_F(TexturePackTest, ASaveThatFailsAfterWritingTheNewFileRemovesItAndKeepsTheOldOnes) {
    const std::string original = databaseOf({{kHash, "stall"}});
    const fs::path folder = pack("failing", original, {{hex(kHash) + ".png", 8}, {"new.png", 16}});
    ASSERT_TRUE(load({folder}));
    // Makes the first "glint.json.old", so that both names exist when the loop blocks them in
    // turn.
    ASSERT_TRUE(cache_->saveReplacementDatabase());
    const std::string saved = xlate::test::read_text(folder / "glint.json");
    // An unsaved edit, so a save that wrongly went through would change the text compared below.
    ASSERT_TRUE(cache_->replaceTexture(kOtherHash, "new.png", ReplacementShift::None));
    settle();
    // A non-empty folder where a file is moved or copied to fails that step.
    for (const char* blocked : {"glint.json.old", "glint.json"}) {
        SCOPED_TRACE(blocked);
        const std::string old = fs::is_regular_file(folder / "glint.json.old")
                                    ? xlate::test::read_text(folder / "glint.json.old")
                                    : std::string();
        // Sets the real file aside and puts a folder in its place. Because the folder is not
        // empty, neither a rename nor a copy can replace it.
        fs::rename(folder / blocked, folder / "kept");
        fs::create_directories(folder / blocked / "inside");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(cache_->saveReplacementDatabase());
        EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
        EXPECT_FALSE(fs::exists(folder / "glint.json.new"));
        // Of the two files the blocked one is now a folder, so each round checks just the other
        // one for unchanged text.
        if (fs::is_regular_file(folder / "glint.json")) {
            EXPECT_EQ(xlate::test::read_text(folder / "glint.json"), saved);
        }
        if (fs::is_regular_file(folder / "glint.json.old")) {
            EXPECT_EQ(xlate::test::read_text(folder / "glint.json.old"), old);
        }
        // The pack must still load after the failure: from "glint.json" in the first round, and
        // from the kept copy in the second.
        ASSERT_TRUE(load({folder}));
        EXPECT_EQ(shownWidth(kHash), 8u);
        fs::remove_all(folder / blocked);
        fs::rename(folder / "kept", folder / blocked);
        // The reload dropped the unsaved edit, so it is made again for the next round and for the
        // final save.
        ASSERT_TRUE(cache_->replaceTexture(kOtherHash, "new.png", ReplacementShift::None));
        settle();
    }
    // With both names free again the same edit saves, and the kept copy is the text from before
    // the loop.
    ASSERT_TRUE(cache_->saveReplacementDatabase());
    EXPECT_EQ(xlate::test::read_text(folder / "glint.json.old"), saved);
    EXPECT_FALSE(fs::exists(folder / "glint.json.new"));
}

TEST_F(TexturePackTest, DefaultsReachEveryEntryAndEntriesNamingNoFileAreDropped) {
    // No image is written for this hash and its entry has no path, so it is the one entry that
    // finds no file.
    const uint64_t kMissingHash = 0x0000000000000bad;
    const std::string database =
        R"({"configuration": {"configurationVersion": 3, "hashVersion": 5, "defaultShift": "none"}, "textures": [)"
        R"({"path": "named", "hashes": {"glint": ")" +
        hex(kHash) +
        R"("}, "operation": "stall"}, )"
        R"({"hashes": {"glint": ")" +
        hex(kOtherHash) +
        R"("}, "operation": "stall"}, )"
        R"({"hashes": {"glint": ")" +
        hex(kMissingHash) + R"("}}]})";
    // One entry finds its image by path and the other by hash, so the default shift is seen to
    // reach both kinds.
    const fs::path folder = pack("defaults", database, {{"named.png", 8}, {hex(kOtherHash) + ".png", 16}});
    ASSERT_TRUE(load({folder}));
    EXPECT_FALSE(shownHalfShifted(kHash));
    EXPECT_FALSE(shownHalfShifted(kOtherHash));
    // Changes the default after the load; the slots already filled must follow without loading the
    // pack again.
    cache_->setReplacementDefaultShift(ReplacementShift::Half);
    settle();
    EXPECT_TRUE(shownHalfShifted(kHash));
    EXPECT_TRUE(shownHalfShifted(kOtherHash));
    // One entry's own shift stands against the default.
    cache_->setReplacementShift(kHash, ReplacementShift::None);
    settle();
    // The entry's own value wins over the default, even though it equals what the default was
    // before the change.
    EXPECT_FALSE(shownHalfShifted(kHash));

    // Drops the entry without a file and keeps the other two in their order, the one found by its
    // hash alone included.
    cache_->removeUnusedEntries();
    std::vector<std::string> kept;
    for (const ReplacementTexture& texture : cache_->editableDatabase().textures) {
        kept.push_back(texture.hashes.glint);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{hex(kHash), hex(kOtherHash)}));
    EXPECT_EQ(cache_->editableDatabase().getReplacement(kMissingHash).hashes.glint, "");
}

} // namespace
} // namespace Glint::test
