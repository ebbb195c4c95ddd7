// The controller mapping database that the build places beside the program.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "startup.h"
#include "testsupport/build_path.h"
#include "testsupport/files.h"

namespace brx::test {

namespace {

// The mapping lines of the file meant for the platform the tests run on.
std::vector<std::string> lines_for_this_platform(const std::filesystem::path& file) {
    const std::string platform = std::string("platform:") + SDL_GetPlatform() + ",";
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#' && line.find(platform) != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

TEST(ControllerDatabase, TheFileBesideTheProgramLoadsAndMapsThePadsOfTheInputTests) {
    const std::filesystem::path folder = xlate::test::build_path("BRX_PROGRAM_FOLDER");
    ASSERT_TRUE(std::filesystem::is_regular_file(folder / brx::kControllerDatabaseFile));
    testing::internal::CaptureStderr();
    brx::load_controller_database(folder);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Every line of this platform is what SDL now holds for its pad.
    std::vector<std::pair<uint16_t, uint16_t>> models;
    for (const std::string& line : lines_for_this_platform(folder / brx::kControllerDatabaseFile)) {
        const SDL_JoystickGUID guid = SDL_JoystickGetGUIDFromString(line.substr(0, line.find(',')).c_str());
        char* held = SDL_GameControllerMappingForGUID(guid);
        ASSERT_NE(held, nullptr) << line;
        EXPECT_EQ(std::string(held), line);
        SDL_free(held);
        uint16_t vendor = 0;
        uint16_t product = 0;
        SDL_GetJoystickGUIDInfo(guid, &vendor, &product, nullptr, nullptr);
        models.emplace_back(vendor, product);
    }
    // The makes the input tests' virtual pads stand in for.
    for (const auto& model : {std::pair<uint16_t, uint16_t>{0x045E, 0x028E}, {0x054C, 0x0CE6}}) {
#ifdef _WIN32
        if (model.first == 0x045E) {
            continue; // reached through XInput, which SDL maps itself
        }
#endif
        EXPECT_NE(std::find(models.begin(), models.end(), model), models.end())
            << std::hex << model.first << ":" << model.second;
    }
}

TEST(ControllerDatabase, MissingFileIsReportedAndStartUpGoesOn) {
    const std::filesystem::path folder = xlate::test::fresh_dir("no-controller-db");
    testing::internal::CaptureStderr();
    brx::load_controller_database(folder);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to load controller mappings: Couldn't open " +
                                                          (folder / brx::kControllerDatabaseFile).string() + "\n");
    std::filesystem::remove_all(folder);
}

} // namespace

} // namespace brx::test
