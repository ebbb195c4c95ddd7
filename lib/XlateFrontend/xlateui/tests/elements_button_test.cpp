// Labels, Svgs and Buttons: label presets, button sizes and colours by style
// and state, the state styles registered once, and clicks.
#include "core_support.h"
#include "xlateui/button.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;

// Creates labels, icons and buttons under the root and compares their local properties with the
// values expected for each preset, size, style and state. Button state is driven by hover events
// sent directly, by set_enabled and set_style, and in one test by real mouse moves over a laid-out
// document. The colour tests follow one button through several states, so each expectation depends
// on the calls before it.
class ButtonTest : public WidgetTest {
protected:
    // The colour is dereferenced unchecked, so pass only a property that the element itself holds
    // as a colour.
    static int alpha(const Element& e, PropertyId id) { return local(e, id).GetColour()->alpha; }
};

TEST_F(ButtonTest, LabelStylesPickTheirTypographyRows) {
    const struct {
        int style;
        float size;
    } rows[] = {{0, 18}, {1, 20}, {2, 28}, {3, 36}};
    for (const auto& row : rows) {
        auto* l = context.create_element<xlateui::Label>(root, "x", static_cast<LabelStyle>(row.style));
        EXPECT_EQ(l->get_properties().at(PropertyId::FontSize), dp(row.size)) << row.style;
    }
    // 4 is one past the last label style; such a label is still created, but without a preset and
    // so without a font size of its own.
    auto* none = context.create_element<xlateui::Label>(root, static_cast<LabelStyle>(4));
    EXPECT_FALSE(none->get_properties().contains(PropertyId::FontSize));
    // A Typography argument picks the preset directly, giving a size that none of the four label
    // styles has.
    auto* preset = context.create_element<xlateui::Label>(root, "x", Typography{0});
    EXPECT_EQ(preset->get_properties().at(PropertyId::FontSize), dp(68));
    auto* icon = context.create_element<Svg>(root, "icons/arrow.svg");
    EXPECT_EQ(icon->get_base()->GetTagName(), "svg");
    EXPECT_EQ(icon->get_base()->GetAttribute("src", std::string()), "icons/arrow.svg");
}

TEST_F(ButtonTest, SizesSetPaddingHeightAndLabelPreset) {
    const struct {
        int size;
        float padding, height, label_size;
    } rows[] = {{72, 21.8f, 69.8f, 28}, {48, 9.8f, 45.8f, 20}, {32, 9.8f, 29.8f, 18}};
    // Each height is the size less 2.2, so 72 gives 69.8. Sizes 48 and 32 share their padding and
    // differ in height and label preset.
    for (const auto& row : rows) {
        auto* b = context.create_element<Button>(root, "OK", ButtonStyle::Primary, row.size);
        const auto& p = b->get_properties();
        EXPECT_NEAR(p.at(PropertyId::PaddingLeft).GetFloat().value_or(-1), row.padding, 1e-5) << row.size;
        EXPECT_NEAR(p.at(PropertyId::PaddingRight).GetFloat().value_or(-1), row.padding, 1e-5) << row.size;
        // Height, minimum and maximum are all the same, which keeps the layout from stretching or
        // squeezing the button.
        for (const PropertyId id : {PropertyId::Height, PropertyId::MinHeight, PropertyId::MaxHeight}) {
            EXPECT_NEAR(p.at(id).GetFloat().value_or(-1), row.height, 1e-5) << row.size;
        }
        EXPECT_EQ(b->get_label()->get_properties().at(PropertyId::FontSize), dp(row.label_size)) << row.size;
    }
}

TEST_F(ButtonTest, DisablingAHoveredButtonDimsItAndEnablingRestoresIt) {
    auto* b = context.create_element<Button>(root, "OK", ButtonStyle::Primary, 48);
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 204);
    EXPECT_EQ(alpha(*b, PropertyId::BackgroundColor), 13);
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 255);
    EXPECT_EQ(alpha(*b, PropertyId::BackgroundColor), 77);
    b->set_enabled(false);
    // Disabled alphas are a quarter of the hovered ones, cut to whole numbers: 255 / 4 gives 63
    // and 77 / 4 gives 19. Starting from the idle 204 and 13 would give 51 and 3.
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 63);
    EXPECT_EQ(alpha(*b, PropertyId::BackgroundColor), 19);
    EXPECT_EQ(local(*b, PropertyId::Color), Property::Colour({242, 242, 242, 128}));
    b->set_enabled(true);
    // No new hover event was sent. The hover outlasted the disabled state, so the hovered values
    // return and not the idle 204 and 13.
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 255);
    EXPECT_EQ(alpha(*b, PropertyId::BackgroundColor), 77);
    EXPECT_EQ(local(*b, PropertyId::Color), Property::Colour({242, 242, 242, 255}));
}

TEST_F(ButtonTest, StylesRecolourOnceRegisteredAndOutsideValuesChangeNothing) {
    auto* b = context.create_element<Button>(root, "OK", ButtonStyle::Secondary, 48);
    EXPECT_EQ(b->get_state_style_count(), 4u);
    // Goes through the style values 0 to 6 again and again. Restyling must rewrite the state
    // styles already registered, or their count would grow with each call.
    for (int i = 0; i < 100; i++) {
        b->set_style(static_cast<ButtonStyle>(i % 7));
    }
    EXPECT_EQ(b->get_state_style_count(), 4u);
    b->set_style(ButtonStyle::Danger);
    EXPECT_EQ(local(*b, PropertyId::BackgroundColor), Property::Colour({255, 53, 31, 13}));
    // The values just below and just above the range are ignored: both the stored style and the
    // colours stay Danger.
    for (const int outside : {-1, 7}) {
        b->set_style(static_cast<ButtonStyle>(outside));
        EXPECT_EQ(b->get_style(), ButtonStyle::Danger);
        EXPECT_EQ(local(*b, PropertyId::BackgroundColor), Property::Colour({255, 53, 31, 13}));
    }
    b->set_style(ButtonStyle::Basic);
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 0);
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(local(*b, PropertyId::BorderTopColor), Property::Colour({182, 194, 221, 26}));
    b->set_enabled(false);
    // A quarter of the hovered 26 is 6.5, cut to 6.
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 6);
    b->set_enabled(true);
    b->set_style(ButtonStyle::Tertiary);
    // The hover sent to the Basic style is still on, so these are read on a hovered Tertiary
    // button.
    EXPECT_EQ(alpha(*b, PropertyId::BorderTopColor), 255);
    EXPECT_EQ(alpha(*b, PropertyId::BackgroundColor), 26);
}

// A Button noting the hover changes it hears.
class HoverLogButton : public Button {
public:
    using Button::Button;
    // Notes the change and then forwards the event, so the button behaves just as a plain one
    // does.
    void process_event(const Event& event) override {
        if (event.type == EventType::Hover) {
            hovers.push_back(std::get<EventHover>(event.payload).active);
        }
        Button::process_event(event);
    }
    std::vector<bool> hovers;
};

TEST_F(ButtonTest, ThePointerOverTheLabelKeepsTheButtonHovered) {
    auto* b = context.create_element<HoverLogButton>(root, "OK", ButtonStyle::Primary, 48);
    Element* label = b->get_label();
    // Sized here: the tests load no font.
    label->set_width(20, Unit::Dp);
    label->set_height(20, Unit::Dp);
    context.close();
    layout();
    // Moves the pointer to an offset from the element's corner, cut to whole pixels, and returns
    // the document element found there. The element must have been laid out first.
    const auto move_onto = [&](Element* e, float dx, float dy) {
        library.ProcessMouseMove(static_cast<int>(e->get_absolute_left() + dx),
                                 static_cast<int>(e->get_absolute_top() + dy), 0);
        return library.GetHoverElement();
    };
    const struct {
        Element* onto;
        float dx, dy;
        std::vector<bool> hovers;
    } steps[] = {
        {b, 2, 2, {true}},       {label, 10, 10, {true}},         {b, 2, 2, {true}},
        {label, 10, 10, {true}}, {root, 399, 299, {true, false}},
    };
    // The expected list is the whole log so far, not the change per step. Crossing between button
    // and label adds no entry; only leaving for the root adds the false.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.onto->get_type_name());
        EXPECT_EQ(move_onto(step.onto, step.dx, step.dy), step.onto->get_base());
        context.open();
        EXPECT_EQ(b->hovers, step.hovers);
        EXPECT_EQ(b->is_style_enabled("hover"), step.onto != root);
        // The button, not its label, is what a key press focuses after the pointer.
        EXPECT_EQ(context.get_root_element()->get_last_hovered(), b);
        context.close();
    }
    context.open();
}

TEST_F(ButtonTest, ClicksOnTheLabelPressAnEnabledButtonOnly) {
    auto* b = context.create_element<Button>(root, "OK", ButtonStyle::Primary, 48);
    int first = 0;
    int second = 0;
    b->add_pressed_callback([&] { first++; });
    b->add_pressed_callback([&] {
        // Callbacks run in the order they were added, so the first counter is one ahead when the
        // second callback starts.
        EXPECT_EQ(first, second + 1);
        second++;
    });
    // The click lands on the label's own element and must still reach the button's callbacks.
    b->get_label()->get_base()->Click();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    b->set_enabled(false);
    b->get_base()->Click();
    // Disabling has to stop both ways in, the button's own element and the label inside it.
    b->get_label()->get_base()->Click();
    EXPECT_EQ(first, 1);
}

} // namespace
} // namespace xlateui::test
