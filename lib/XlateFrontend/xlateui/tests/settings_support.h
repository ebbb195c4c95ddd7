// Fixtures of the settings tests: the core test's library context with the
// theme, a shown context left open, the settings files in a folder of the
// test's own, and the settings registries forgotten afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core_support.h"
#include "testsupport/files.h"
#include "xlate/config_store.h"
#include "xlate/runtime.h"
#include "xlateui/settings_modal.h"
#include "xlateui/theme.h"

namespace xlateui::test {

class SettingsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        folder = xlate::test::fresh_dir("settings");
        xlate::register_config_path(folder);
        context = shown_context();
        context.open();
    }
    void TearDown() override {
        context.close();
        config::reset_settings();
        CoreTest::TearDown();
    }
    // The queued texts and updates of the context, as a UI frame runs them.
    void frame() { context.process_updates(); }
    static std::string inner(const Element* e) { return e->get_base()->GetInnerRML(); }

    std::filesystem::path folder;
    ContextId context;
};

// What a row or page reported to its owner.
struct Reports {
    std::vector<std::pair<std::string, xlate::config::ConfigValue>> changes;
    std::vector<std::string> focus;
};

} // namespace xlateui::test
