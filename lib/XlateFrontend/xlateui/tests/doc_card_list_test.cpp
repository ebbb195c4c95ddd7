// The card list drawn and walked: a scrolling list of rounded cards with
// tinted icons and labels, Tab moving through it and each focus change
// bringing the card into view, a golden per step; then the debugger's
// outline around the hovered card.
#include <gtest/gtest.h>

#include "doc_image_support.h"
#include "doc_scrollbar_support.h"
#include "doc_text_support.h"
#include "testsupport/build_path.h"

namespace xlateui::doc::test {
namespace {

// Initialised with the other namespace-scope objects, before any test body runs, so it can't
// depend on what a fixture sets up.
const std::string kIcon = std::string(xlate::test::build_path("XLATEUI_DOC_DATA_DIR")) + "/icon_check.svg";
// Enough to overflow: six cards of 56 with a margin of 8 take 384, against a list 180 high.
constexpr int kCards = 6;

class DocCardList : public FontsLoaded {};

// Builds the scene on construction. The element pointers don't own anything; they stay good as
// long as the scene's document does.
struct CardList {
    ImageScene scene{240, 200};
    Element* list = nullptr;
    std::vector<Element*> cards;

    CardList() {
        // The card colours come from the sheet and not from SetProperty, because inline properties
        // outrank sheet rules and would hide the change on focus.
        UseSheet(scene.document, ".card { background: #262b3a; border-color: #3a4258; }\n"
                                 ".card:focus { background: #2e3a5a; border-color: #6ad0ff; }\n");
        list = AddBox(scene.document, "list", 10, 10, 220, 180);
        list->SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Auto));
        SetBackground(list, {18, 20, 28, 255});
        for (PropertyId id :
             {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom, PropertyId::PaddingLeft}) {
            list->SetProperty(id, Dp(8));
        }
        for (int i = 0; i < kCards; i++) {
            ElementPtr owned = scene.document->CreateElement("div");
            // Ownership passes to the list here; the raw pointer that comes back is used for the
            // rest of the setup.
            Element* card = list->AppendChild(std::move(owned));
            card->SetId("card" + std::to_string(i));
            card->SetClass("card", true);
            // Borders count inside the height of 56, so with the margin of 8 the cards repeat
            // every 64.
            card->SetProperty(PropertyId::BoxSizing, Property::Keyword(style::BoxSizing::BorderBox));
            card->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Flex));
            card->SetProperty(PropertyId::AlignItems, Property::Keyword(style::AlignItems::Center));
            card->SetProperty(PropertyId::ColumnGap, Dp(10));
            card->SetProperty(PropertyId::Height, Dp(56));
            card->SetProperty(PropertyId::MarginBottom, Dp(8));
            card->SetProperty(PropertyId::PaddingLeft, Dp(12));
            // Makes the card a Tab stop, which the walk through the list depends on.
            card->SetProperty(PropertyId::TabIndex, Property::Keyword(style::TabIndex::Auto));
            for (PropertyId id : kBorderWidthIds) {
                card->SetProperty(id, Dp(2));
            }
            SetRadii(card, Dp(16));
            Element* icon = scene.Add(card, "svg", kIcon);
            icon->SetProperty(PropertyId::Width, Dp(24));
            icon->SetProperty(PropertyId::Height, Dp(24));
            // Alternate tints over the same file, so a raster that had the colour baked in would
            // show as a second one in the count of generated textures.
            icon->SetProperty(PropertyId::ImageColor,
                              Property::Colour(i % 2 ? Colourb{120, 220, 140, 255} : Colourb{255, 190, 90, 255}));
            Element* label = card->AppendChild(scene.document->CreateElement("span"));
            ApplyTypography(*label, kLabelRows[0]);
            label->SetProperty(PropertyId::Color, Property::Colour({230, 232, 240, 255}));
            // Labels count from 1 and ids from 0: card0 reads Card 1.
            label->SetInnerRML("Card " + std::to_string(i + 1));
            cards.push_back(card);
        }
    }
};

TEST_F(DocCardList, TabWalksTheCardsAndKeepsTheFocusInView) {
    REQUIRE_IMAGE_COMPARE();
    CardList s;
    s.scene.Draw();
    // Without overflow the cards would be in view from the start and the walk would show nothing
    // about scrolling.
    ASSERT_NE(s.list->GetScrollbar(1), nullptr) << "six cards overflow the list";
    for (int step = 0; step < kCards; step++) {
        s.scene.context.ProcessKeyDown(input::KI_TAB, 0);
        // The first Tab lands on card 0, so the step number is also the card's index.
        ASSERT_EQ(s.scene.context.GetFocusElement(), s.cards[static_cast<size_t>(step)]);
        // Drawn before measuring, so that the offsets and the picture belong to the same state.
        s.scene.Draw();
        const Element* card = s.cards[static_cast<size_t>(step)];
        // The padding box is the visible part of a scroll container. The two bounds below require
        // the whole card inside it, not just an edge.
        const float view_top = s.list->GetAbsoluteOffset(BoxArea::Padding).y;
        EXPECT_GE(card->GetAbsoluteTop(), view_top) << step;
        EXPECT_LE(card->GetAbsoluteTop() + card->GetOffsetHeight(), view_top + s.list->GetClientHeight()) << step;
        CheckGolden(s.scene.render.raster, "card_list_step_" + std::to_string(step));
    }
    // The last card's bottom edge at the view's: its margin and the list's
    // padding stay below.
    EXPECT_EQ(s.list->GetScrollTop(), s.list->GetScrollHeight() - s.list->GetClientHeight() - 16);
    // The six icons share one raster in spite of their two tints, so the tint is applied when
    // drawing.
    EXPECT_EQ(s.scene.render.generated.size(), 2u) << "one raster for the six icons, one glyph page";
}

TEST_F(DocCardList, TheDebuggerOutlinesTheHoveredCard) {
    REQUIRE_IMAGE_COMPARE();
    CardList s;
    s.scene.context.SetDebuggerVisible(true);
    // Cards start at y 18, the list's 10 plus its padding of 8, and repeat every 64. Card 1
    // therefore covers 82 to 138, which holds y 100.
    s.scene.context.ProcessMouseMove(180, 100, 0);
    ASSERT_EQ(s.scene.context.GetHoverElement(), s.cards[1]);
    s.scene.Draw();
    ElementDocument* overlay = s.scene.context.GetDebuggerDocument();
    ASSERT_NE(overlay, nullptr);
    const Element* path = overlay->GetElementById("debugger-path");
    ASSERT_NE(path, nullptr);
    // Inner RML comes back escaped, so the separator between the elements reads as an entity.
    EXPECT_EQ(path->GetInnerRML(), "body &gt; div#list &gt; div#card1");
    const Element* outline = overlay->GetElementById("debugger-outline");
    // Compares the outline with the card's own geometry, so a wrong box is reported apart from a
    // golden mismatch.
    EXPECT_EQ(outline->GetAbsoluteTop(), s.cards[1]->GetAbsoluteTop());
    EXPECT_EQ(outline->GetOffsetHeight(), s.cards[1]->GetOffsetHeight());
    // The point is in the list's left padding: x 12 is inside the list, which starts at 10, but
    // left of the cards at 18. The list itself is the expected hit although the overlay is shown.
    EXPECT_EQ(s.scene.context.GetElementAtPoint({12, 186}), s.list) << "the overlay is never hit";
    CheckGolden(s.scene.render.raster, "card_list_debugger");

    // The overlay document goes away with the switch, so overlay, path and outline must not be
    // used after this.
    s.scene.context.SetDebuggerVisible(false);
    EXPECT_EQ(s.scene.context.GetDebuggerDocument(), nullptr);
}

} // namespace
} // namespace xlateui::doc::test
