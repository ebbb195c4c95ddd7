/*
 * Opens system libraries through the wrapper, looks up functions, moves the handle between objects
 * and asks whether a library is loaded. Since libm stays loaded for the whole process, the test of
 * unloading works on a private copy with another file name, made and removed by the fixture.
 */
#include "platform/platform.h"

#include <cmath>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include "testsupport/files.h"

namespace platform::test {

namespace {

using CosFn = double (*)(double);

TEST(DynamicLibrary, FindsAFunctionInASystemLibrary) {
    platform::DynamicLibrary libm;
    ASSERT_TRUE(libm.open("libm.so.6")) << libm.error();
    EXPECT_TRUE(libm.is_open());
    auto cos_fn = reinterpret_cast<CosFn>(libm.symbol("cos"));
    ASSERT_NE(cos_fn, nullptr) << libm.error();
    // Calling the function shows that the address is usable, and the cosine of 0 is exactly 1.
    EXPECT_EQ(cos_fn(0.0), 1.0);
}

TEST(DynamicLibrary, FailuresCarryATextNamingWhatIsMissing) {
    platform::DynamicLibrary missing;
    EXPECT_FALSE(missing.open("libbrx-no-such-library.so.0"));
    EXPECT_FALSE(missing.is_open());
    EXPECT_NE(missing.error().find("libbrx-no-such-library.so.0"), std::string::npos) << missing.error();

    // A lookup without an open library returns null and leaves a text, just as a missing symbol
    // does.
    EXPECT_EQ(missing.symbol("cos"), nullptr);
    EXPECT_FALSE(missing.error().empty());

    platform::DynamicLibrary libm;
    ASSERT_TRUE(libm.open("libm.so.6")) << libm.error();
    EXPECT_EQ(libm.symbol("brx_no_such_symbol"), nullptr);
    EXPECT_NE(libm.error().find("brx_no_such_symbol"), std::string::npos) << libm.error();
}

// A moved-from object reads as closed, so one object at a time holds the library. The move
// constructor and then move assignment are tried, and the last holder must still find symbols.
TEST(DynamicLibrary, MovingHandsTheOpenLibraryOver) {
    platform::DynamicLibrary first;
    ASSERT_TRUE(first.open("libm.so.6")) << first.error();
    platform::DynamicLibrary second(std::move(first));
    EXPECT_FALSE(first.is_open());
    ASSERT_TRUE(second.is_open());
    platform::DynamicLibrary third;
    third = std::move(second);
    EXPECT_FALSE(second.is_open());
    EXPECT_NE(third.symbol("cos"), nullptr);
}

// A copy of libm under a name of its own, so it is loaded only while a test holds it.
class CopiedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOLOAD yields a handle only if the library is already loaded. It still adds a
        // reference, which the dlclose below gives back.
        void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(libm, nullptr);
        link_map* map = nullptr;
        const int rc = dlinfo(libm, RTLD_DI_LINKMAP, &map);
        // Closed before rc is checked, so a failed assertion leaks no reference. The map stays
        // valid afterwards because the process itself keeps libm loaded.
        dlclose(libm);
        ASSERT_EQ(rc, 0);
        folder_ = xlate::test::fresh_dir("platform");
        path_ = folder_ / "libbrxcopiedmath.so";
        // l_name is the path the loader found the library under, so the copy needs no fixed system
        // folder.
        std::filesystem::copy_file(map->l_name, path_, std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
};

TEST_F(CopiedLibrary, IsLoadedOnlyWhileOpenAndFoundByItsFileName) {
    EXPECT_FALSE(platform::is_library_loaded("libbrxcopiedmath.so"));
    {
        platform::DynamicLibrary copy;
        ASSERT_TRUE(copy.open(path_)) << copy.error();
        EXPECT_TRUE(platform::is_library_loaded("libbrxcopiedmath.so"));
        // The full path is accepted as well as the bare file name.
        EXPECT_TRUE(platform::is_library_loaded(path_.c_str()));
    }
    // The object was destroyed at the end of the block, and that alone must unload the library.
    EXPECT_FALSE(platform::is_library_loaded("libbrxcopiedmath.so"));
}

TEST(IsLibraryLoaded, KnowsTheLibrariesOfTheProcess) {
    EXPECT_TRUE(platform::is_library_loaded("libm.so.6"));
    EXPECT_TRUE(platform::is_library_loaded("libc.so.6"));
    EXPECT_FALSE(platform::is_library_loaded("libbrx-no-such-library.so.0"));
    EXPECT_FALSE(platform::is_library_loaded(""));
    // dlopen takes a null name to mean the main program, but here null must count as not loaded.
    EXPECT_FALSE(platform::is_library_loaded(nullptr));
}

} // namespace

} // namespace platform::test
