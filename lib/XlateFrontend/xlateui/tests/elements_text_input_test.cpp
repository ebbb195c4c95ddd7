// TextInput over the document layer's field: code sets the text silently,
// edits reach the callbacks once each and in order, the focus callback runs
// before the focus style, and a password field draws masked.
#include <chrono>

#include "core_support.h"
#include "doc_support.h"
#include "testsupport/build_path.h"
#include "testsupport/manual_clock.h"
#include "xlateui/color_parser.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/input_control.h"
#include "xlateui/label.h"
#include "xlateui/text_input.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::PropertyId;

// Types into TextInput elements through the library's key and text input, and sets their text from
// code, to check what the field stores, which callbacks run and in what order. Key and text input
// reaches the focused field, so those tests close the context, lay out and focus before typing,
// then open it again. The last test renders a plain and a password field into memory and compares
// the picture with a stored one.
class TextInputTest : public WidgetTest {
protected:
    // The cast is unchecked and relies on a TextInput always being built on the document layer's
    // input element.
    static doc::ElementFormControlInput& field(const TextInput& t) {
        return *static_cast<doc::ElementFormControlInput*>(t.get_base());
    }
};

TEST_F(TextInputTest, SetTextChangesTheFieldAndCallsNothing) {
    auto* t = context.create_element<TextInput>(root, true);
    EXPECT_EQ(t->get_events_enabled(), 68u);
    EXPECT_FALSE(t->get_base()->HasAttribute("type"));
    int calls = 0;
    t->add_text_changed_callback([&](const std::string&) { calls++; });
    // Characters that mean something in markup must come back unchanged, neither parsed as tags
    // nor turned into entities.
    t->set_text("a <b> & \"c\"");
    EXPECT_EQ(t->get_text(), "a <b> & \"c\"");
    EXPECT_EQ(field(*t).GetValue(), "a <b> & \"c\"");
    // What the field cannot hold is what the stored text says too.
    t->set_text("two\nlines");
    EXPECT_EQ(t->get_text(), "two lines");
    // The update pass gives a postponed notification the chance to show up before the count is
    // checked.
    context.process_updates();
    EXPECT_EQ(calls, 0);
    auto* password = context.create_element<TextInput>(root, false);
    EXPECT_EQ(password->get_base()->GetAttribute("type", std::string()), "password");
}

TEST_F(TextInputTest, EditsReachEveryCallbackOncePerEditInOrder) {
    auto* t = context.create_element<TextInput>(root, true);
    std::vector<std::string> seen;
    t->add_text_changed_callback([&](const std::string& s) { seen.push_back("1:" + s); });
    t->add_text_changed_callback([&](const std::string& s) { seen.push_back("2:" + s); });
    context.close();
    layout();
    t->focus();
    library.ProcessTextInput("h");
    library.ProcessTextInput("i");
    library.ProcessKeyDown(doc::input::KI_BACK, 0);
    context.open();
    // Three edits with two callbacks make six entries. Each edit reaches both callbacks before the
    // next one, and the backspace reports the shortened "h" like any other edit.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:h", "2:h", "1:hi", "2:hi", "1:h", "2:h"}));
    EXPECT_EQ(t->get_text(), "h");
}

TEST_F(TextInputTest, TheFocusCallbackRunsBeforeTheFocusStyle) {
    auto* t = context.create_element<TextInput>(root, true);
    std::vector<std::string> seen;
    t->add_focus_callback([&](bool) { seen.push_back("replaced"); });
    t->add_focus_callback([&](bool active) {
        // The style is read inside the callback. On focus it is not there yet, and on blur it is
        // still there, which gives "focus" and then "blur styled". The first callback was replaced
        // and leaves no entry.
        seen.push_back(std::string(active ? "focus" : "blur") + (t->is_style_enabled("focus") ? " styled" : ""));
    });
    context.close();
    layout();
    t->focus();
    t->get_base()->Blur();
    context.open();
    EXPECT_EQ(seen, (std::vector<std::string>{"focus", "blur styled"}));
    EXPECT_FALSE(t->is_style_enabled("focus"));
}

// A plain and a password field, the password one focused with part of it
// selected: the masks, the selection and the caret are drawn.
TEST_F(TextInputTest, APasswordFieldDrawsMasked) {
    REQUIRE_IMAGE_COMPARE();
    xlate::test::ManualClock clock;
    register_color_hack_parser();
    // Faces loaded earlier in the same process are dropped, so that the picture depends only on
    // the font loaded next.
    doc::ReleaseFontFaces();
    register_primary_font("InterVariable.ttf", "Inter Variable");
    ASSERT_EQ(doc::LoadPrimaryFontFace(xlate::test::build_path("XLATEUI_FONT_DIR")), doc::FontError::None);
    doc::CpuRenderInterface raster(400, 300);
    library.SetRenderInterface(&raster);
    root->set_font_family("Inter Variable");
    root->set_background_color(ThemeColor::Background1);
    root->set_color(ThemeColor::Text);
    root->set_padding(8, Unit::Dp);
    root->set_font_size(20, Unit::Dp);
    auto* plain = context.create_element<TextInput>(root, true);
    plain->set_margin_bottom(8, Unit::Dp);
    auto* password = context.create_element<TextInput>(root, false);
    plain->set_text("visible text");
    password->set_text("hunter2");
    context.process_updates();
    context.close();
    layout();
    password->focus();
    // Shift with the left arrow extends the selection by one character, so the two presses select
    // two.
    library.ProcessKeyDown(doc::input::KI_LEFT, doc::input::KM_SHIFT);
    library.ProcessKeyDown(doc::input::KI_LEFT, doc::input::KM_SHIFT);
    context.open();
    // The focus and the selection changed after the first layout, so updates and layout run once
    // more before drawing.
    context.process_updates();
    layout();
    raster.Clear({0, 0, 0, 255});
    library.Render();
    doc::test::CheckGolden(raster, "elements_text_input_password");
    // Checked on the text as well as on the picture: the stored value is "hunter2", but what is
    // displayed must not contain it.
    EXPECT_EQ(field(*password).GetDisplayText().find("hunter"), std::string::npos);
    // The renderer is a local object, so the library has to let go of it before the test returns.
    library.SetRenderInterface(nullptr);
    doc::ReleaseFontFaces();
}

} // namespace
} // namespace xlateui::test
