// The settings page frame: its parts in order, the bars shown and hidden,
// and the page's bottom corners following the footer.
#include "core_support.h"
#include "xlateui/borders.h"
#include "xlateui/config_page.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;

class ConfigPageTest : public WidgetTest {
protected:
    // The property must be present, as the lookup uses at(). To check that one is absent, ask
    // contains() instead, as is done for the header's top border.
    static const Property& prop(const Element& e, PropertyId id) { return e.get_properties().at(id); }
};

TEST_F(ConfigPageTest, AFreshPageShowsOnlyItsBodyWithRoundedBottomCorners) {
    // The event mask handed to the constructor is expected back unchanged, so the page adds no
    // events of its own.
    auto* page = context.create_element<ConfigPage>(context.get_root_element(), event_bit(EventType::Update));
    EXPECT_EQ(page->get_events_enabled(), event_bit(EventType::Update));
    // An assertion and not an expectation, because the lines below index the three children.
    ASSERT_EQ(page->get_children().size(), 3u);
    EXPECT_EQ(page->get_children()[0], page->header);
    EXPECT_EQ(page->get_children()[1], page->body);
    EXPECT_EQ(page->get_children()[2], page->footer);
    // Both bars exist from the start and are merely hidden. That is why adding and removing them
    // later can keep the same pointers and the same number of children.
    EXPECT_EQ(page->header->get_display(), Display::None);
    EXPECT_EQ(page->footer->get_display(), Display::None);
    EXPECT_EQ(page->body->get_display(), Display::Flex);
    // With the footer hidden, the page's own bottom edge is the visible one, so the page carries
    // the 16 dp corners itself.
    EXPECT_EQ(prop(*page, PropertyId::BorderBottomLeftRadius), dp(16));
    EXPECT_EQ(prop(*page, PropertyId::BorderBottomRightRadius), dp(16));
    // The header draws its line below, the footer above with its own corners.
    EXPECT_EQ(prop(*page->header, PropertyId::BorderBottomWidth), dp(theme_border_width));
    EXPECT_FALSE(page->header->get_properties().contains(PropertyId::BorderTopWidth));
    EXPECT_EQ(prop(*page->footer, PropertyId::BorderTopWidth), dp(theme_border_width));
    EXPECT_EQ(prop(*page->footer, PropertyId::BorderBottomLeftRadius), dp(16));
    // The order in the child list matters as well as membership: left comes before right in the
    // bars and in the body.
    EXPECT_EQ(page->header->get_children(), (std::vector<Element*>{page->header->left, page->header->right}));
    EXPECT_EQ(page->body->get_children(), (std::vector<Element*>{page->body->left, page->body->right}));
    EXPECT_EQ(page->header->left->get_navigation_container_type(), NavContainerType::Horizontal);
    EXPECT_EQ(page->header->get_navigation_container_type(), NavContainerType::Horizontal);
    EXPECT_EQ(page->get_type_name(), "ConfigPage");
    EXPECT_EQ(page->body->get_type_name(), "ConfigBody");
    EXPECT_EQ(page->header->get_type_name(), "ConfigHeaderFooter");
}

TEST_F(ConfigPageTest, TheFooterSquaresThePageCornersUntilItIsRemoved) {
    auto* page = context.create_element<ConfigPage>(context.get_root_element(), 0u);
    // Showing the footer changes two elements: the footer becomes a flex box and the page gives up
    // its rounding, leaving the footer's 16 dp corners as the rounded ones. Removing it has to
    // undo both.
    ConfigHeaderFooter* footer = page->add_footer();
    EXPECT_EQ(footer, page->footer);
    EXPECT_EQ(footer->get_display(), Display::Flex);
    // The radius is set to an explicit zero and not cleared, since the lookup needs the property
    // to exist.
    EXPECT_EQ(prop(*page, PropertyId::BorderBottomLeftRadius), dp(0));
    EXPECT_EQ(prop(*page, PropertyId::BorderBottomRightRadius), dp(0));
    EXPECT_EQ(prop(*footer, PropertyId::BorderBottomRightRadius), dp(16));
    page->remove_footer();
    EXPECT_EQ(footer->get_display(), Display::None);
    EXPECT_EQ(prop(*page, PropertyId::BorderBottomLeftRadius), dp(16));
    EXPECT_EQ(prop(*page, PropertyId::BorderBottomRightRadius), dp(16));
}

TEST_F(ConfigPageTest, AddingTheHeaderTwiceReturnsTheSameBar) {
    auto* page = context.create_element<ConfigPage>(context.get_root_element(), 0u);
    // Counted before the first add, so this shows that neither the first nor the second call
    // creates a child.
    const size_t children = page->get_children().size();
    ConfigHeaderFooter* first = page->add_header();
    EXPECT_EQ(page->add_header(), first);
    EXPECT_EQ(page->get_children().size(), children);
    EXPECT_EQ(first->get_display(), Display::Flex);
    // Removal only hides the bar, so the pointer taken earlier can still be read.
    page->remove_header();
    EXPECT_EQ(first->get_display(), Display::None);
}

TEST_F(ConfigPageTest, TheBodyLaysItsColumnsSideBySide) {
    auto* page = context.create_element<ConfigPage>(context.get_root_element(), 0u);
    // Both bars are hidden on a fresh page, so they are shown before the layout to give them
    // positions to compare.
    page->add_header();
    page->add_footer();
    layout();
    const Element& left = *page->body->left;
    const Element& right = *page->body->right;
    EXPECT_FLOAT_EQ(left.get_absolute_top(), right.get_absolute_top());
    EXPECT_LT(left.get_absolute_left(), right.get_absolute_left());
    // Only the top edges are compared. This proves the order from top to bottom, not that the
    // parts don't overlap.
    EXPECT_LT(page->header->get_absolute_top(), left.get_absolute_top());
    EXPECT_GT(page->footer->get_absolute_top(), left.get_absolute_top());
}

} // namespace
} // namespace xlateui::test
