// Fixtures of the document-layer tests: a context with one shown
// document, block boxes with pixel sizes, a listener that records, SDL's
// event queue and the golden-image check.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "testsupport/build_path.h"
#include "testsupport/files.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/sdl_glue.h"

namespace xlateui::doc::test {

inline Property Px(float v) {
    return Property(v, Unit::Px);
}

struct DocFixture {
    Context context{"main", {200, 100}};
    ElementDocument* document = nullptr;

    DocFixture() {
        document = context.CreateDocument();
        // As the toolkit's body rule does.
        document->SetProperty(PropertyId::Width, Property(100, Unit::Percent));
        document->SetProperty(PropertyId::Height, Property(100, Unit::Percent));
        document->Show(ModalFlag::None, FocusFlag::Document);
    }

    // A block child; its id doubles as the name tests print.
    Element* Add(Element* parent, const std::string& id) {
        ElementPtr element = document->CreateElement("div");
        element->SetId(id);
        return parent->AppendChild(std::move(element));
    }
};

struct Seen {
    std::string element; // the current element's id, or "doc"
    EventId id;
    EventPhase phase;
    bool has_button;
};

class Recorder final : public EventListener {
public:
    void ProcessEvent(Event& event) override {
        Element* current = event.GetCurrentElement();
        seen.push_back({current->GetId().empty() ? "doc" : current->GetId(), event.GetId(), event.GetPhase(),
                        event.HasParameter("button")});
        if (stop_at == seen.back().element) {
            event.StopPropagation();
        }
    }
    std::vector<Seen> seen;
    std::string stop_at;
};

class SdlQueue : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_Quit(); }

    // Pushes the event into SDL's queue and hands what comes out to the glue.
    static bool Pump(Context& context, SDL_Event event) {
        if (SDL_PushEvent(&event) != 1) {
            ADD_FAILURE() << SDL_GetError();
            return false;
        }
        SDL_Event out;
        bool handled = false;
        while (SDL_PollEvent(&out)) {
            handled |= ProcessSdlEvent(context, out);
        }
        return handled;
    }

    static SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        return e;
    }
};

// Differing pixels between two PNG files by ImageMagick, or -1.
inline long CountDifferentPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string command = "compare -metric AE '" + a.string() + "' '" + b.string() + "' null: 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return -1;
    }
    char buffer[256] = {};
    const size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
    const int status = pclose(pipe);
    buffer[n] = '\0';
    char* end = nullptr;
    const long count = std::strtol(buffer, &end, 10);
    // compare exits 1 for different images, 2 for trouble.
    return (end == buffer || WEXITSTATUS(status) > 1) ? -1 : count;
}

// Fails under CI and skips elsewhere when ImageMagick's compare is missing.
#define REQUIRE_IMAGE_COMPARE()                                                                                        \
    do {                                                                                                               \
        if (std::system("command -v compare >/dev/null 2>&1") != 0) {                                                  \
            const char* ci = std::getenv("CI");                                                                        \
            if (ci && std::string(ci) == "true") {                                                                     \
                FAIL() << "ImageMagick's compare is missing (scripts/install-deps installs imagemagick)";              \
            }                                                                                                          \
            GTEST_SKIP() << "ImageMagick's compare is missing";                                                        \
        }                                                                                                              \
    } while (false)

// Writes the picture and compares it with tests/golden/<name>.png (0
// differing pixels); with XLATEUI_WRITE_GOLDENS set it writes the golden.
inline void CheckGolden(const CpuRenderInterface& raster, const std::string& name) {
    const std::filesystem::path out = xlate::test::fresh_dir("xlateui_doc_goldens") / (name + ".png");
    const std::filesystem::path golden =
        std::filesystem::path(xlate::test::build_path("XLATEUI_GOLDEN_DIR")) / (name + ".png");
    const bool write_goldens = std::getenv("XLATEUI_WRITE_GOLDENS") != nullptr;
    ASSERT_EQ(raster.WritePng(write_goldens ? golden : out), RasterError::None);
    if (!write_goldens) {
        EXPECT_EQ(CountDifferentPixels(golden, out), 0) << out;
    }
}

} // namespace xlateui::doc::test
