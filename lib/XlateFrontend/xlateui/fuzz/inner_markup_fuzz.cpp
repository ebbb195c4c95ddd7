// Any bytes must parse without a crash, and the canonical form must be a
// fixed point: parsing what the serialiser wrote gives the same nodes.
// The parsed markup is then laid out and painted with the UI's fonts, so
// text layout, shaping and the glyph atlas see the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "testsupport/build_path.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/markup.h"

namespace {

using namespace xlateui::doc;

struct Scene {
    CpuRenderInterface raster{160, 96};
    Context context{"fuzz", {160, 96}, &raster};
    ElementDocument* document = nullptr;

    Scene() {
        const std::string fonts = xlate::test::build_path("XLATEUI_FONT_DIR");
        if (LoadFontFace(fonts + "/NotoEmoji-Regular.ttf", true) != FontError::None ||
            LoadFontFace(fonts + "/promptfont/promptfont.ttf") != FontError::None ||
            LoadFontFace(fonts + "/InterVariable.ttf", false, kFontWeightAuto, "Inter Variable") != FontError::None) {
            std::abort();
        }
        document = context.CreateDocument();
        document->SetProperty(PropertyId::Width, Property(100, Unit::Percent));
        document->Show(ModalFlag::None, FocusFlag::None);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto nodes = xlateui::doc::ParseInnerMarkup(text);
    const std::string canonical = xlateui::doc::SerialiseMarkup(nodes);
    const auto again = xlateui::doc::ParseInnerMarkup(canonical);
    if (again != nodes) {
        std::abort();
    }
    static Scene scene;
    // Every other input wraps in a narrow, centred, justified box.
    const bool narrow = size > 0 && (data[0] & 1);
    scene.document->SetProperty(PropertyId::Width, Property(narrow ? 37 : 100, Unit::Percent));
    scene.document->SetProperty(PropertyId::TextAlign,
                                Property::Keyword(narrow ? style::TextAlign::Justify : style::TextAlign::Left));
    scene.document->SetInnerRML(text);
    scene.context.Update();
    scene.raster.Clear();
    scene.context.Render();
    return 0;
}
