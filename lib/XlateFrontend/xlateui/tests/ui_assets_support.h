// The UI's assets where it reads them: "assets" in the working folder.
#pragma once

#include <filesystem>

#include "testsupport/build_path.h"
#include "testsupport/files.h"

namespace xlateui::test {

// A folder of its own holding "assets" (the fonts, the program's style sheet
// and the icons), the working folder for the life of the object.
class AssetFolder {
public:
    AssetFolder() : previous_(std::filesystem::current_path()) {
        const std::filesystem::path root = xlate::test::fresh_dir("ui_assets");
        std::filesystem::copy(xlate::test::build_path("XLATEUI_FONT_DIR"), root / "assets",
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(std::filesystem::path(xlate::test::build_path("XLATEUI_ASSET_DIR")) / "xlate.rcss",
                                   root / "assets" / "xlate.rcss");
        std::filesystem::copy(std::filesystem::path(xlate::test::build_path("XLATEUI_ASSET_DIR")) / "icons",
                              root / "assets" / "icons", std::filesystem::copy_options::recursive);
        std::filesystem::current_path(root);
    }
    ~AssetFolder() { std::filesystem::current_path(previous_); }
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace xlateui::test
