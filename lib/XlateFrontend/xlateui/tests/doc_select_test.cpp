// The "select" control: its generated parts, options moved into the list,
// the keyboard and pointer choosing, "checked" while open, "change" with
// the value, and values set from code or arriving in any order while the
// list is built; raised elements, which the open list is, painted and hit
// over what follows them.
#include <functional>

#include "doc_paint_support.h"
#include "doc_support.h"
#include "xlateui/doc/input.h"
#include "xlateui/doc/select_control.h"

namespace xlateui::doc::test {
namespace {

using namespace input;

// Drives a three-option select through the context's key and mouse input, or through its
// attributes, and compares the selection, the shown text, the value attribute and the recorded
// change events. SetUp gives everything fixed sizes so that tests can click by coordinates: the
// select covers y 0 to 20, and its open list y 20 to 50. Input and text are checked after an
// Update, which Shown and ClickAt run themselves. Tests may destroy or replace the select, so the
// helpers work on whatever the shared pointer holds at the time.
class SelectControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.document->SetInnerRML("<select id=\"s\" value=\"b\">"
                                      "<option value=\"a\">Apple</option>"
                                      "<option value=\"b\">Banana</option>"
                                      "<option value=\"c\">Cherry</option>"
                                      "</select>"
                                      "<div id=\"outside\"/>");
        select = dynamic_cast<ElementFormControlSelect*>(fixture.document->GetElementById("s"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without checking it.
        ASSERT_NE(select, nullptr);
        select->AddEventListener(EventId::Change, &changes);
        select->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
        select->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Relative));
        select->SetProperty(PropertyId::Width, Px(100));
        select->SetProperty(PropertyId::Height, Px(20));
        for (Element* option : select->GetOptions()) {
            option->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
            option->SetProperty(PropertyId::Width, Px(100));
            option->SetProperty(PropertyId::Height, Px(10));
        }
        Element* outside = fixture.document->GetElementById("outside");
        outside->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Block));
        // Lying under the open list, this element starts at y 20 and ends at y 70, so a click at y
        // 90 misses it as well as the list.
        outside->SetProperty(PropertyId::Height, Px(50));
        fixture.context.Update();
    }

    // Looked up by tag at every call instead of being kept, because a generated part can be
    // removed and made anew. Null when no direct child has the tag.
    Element* Part(const char* tag) {
        for (int i = 0; i < select->GetNumChildren(); i++) {
            if (select->GetChild(i)->GetTagName() == tag) {
                return select->GetChild(i);
            }
        }
        return nullptr;
    }

    // The "?" stands for a broken structure: no value part, not exactly one child, or a child that
    // is not text. An empty string therefore means the text element is there and blank, which is
    // what a select without a selection shows.
    std::string Shown() {
        fixture.context.Update();
        Element* value = Part("selectvalue");
        const auto* text =
            value && value->GetNumChildren() == 1 ? dynamic_cast<ElementText*>(value->GetChild(0)) : nullptr;
        return text ? text->GetText() : "?";
    }

    // Update comes first so that the hit test sees current positions, for example of a list opened
    // by the previous click. The move must precede the press, as the button calls carry no
    // coordinates.
    void ClickAt(int x, int y) {
        fixture.context.Update();
        fixture.context.ProcessMouseMove(x, y, 0);
        fixture.context.ProcessMouseButtonDown(0, 0);
        fixture.context.ProcessMouseButtonUp(0, 0);
    }

    struct ChangeRecorder final : EventListener {
        void ProcessEvent(Event& event) override {
            values.push_back(event.GetParameter<std::string>("value", "?"));
            // By the time the change event is sent, the attribute must already hold the new value,
            // so a listener may read either one.
            EXPECT_EQ(event.GetTargetElement()->GetAttribute("value", std::string("?")), values.back());
        }
        std::vector<std::string> values;
    };

    // Declared before the fixture and so destroyed after it: the select keeps a pointer to this
    // listener for as long as the document lives.
    ChangeRecorder changes;
    DocFixture fixture;
    ElementFormControlSelect* select = nullptr;
};

TEST_F(SelectControlTest, PartsAreChildrenAndOptionsLiveInTheList) {
    ASSERT_EQ(select->GetNumChildren(), 3);
    EXPECT_EQ(select->GetChild(0)->GetTagName(), "selectvalue");
    EXPECT_EQ(select->GetChild(1)->GetTagName(), "selectarrow");
    EXPECT_EQ(select->GetChild(2)->GetTagName(), "selectbox");
    ASSERT_EQ(select->GetOptions().size(), 3u);
    for (Element* option : select->GetOptions()) {
        // The options were written as children of the select in the markup, yet they hang below
        // the selectbox, which is why the child count above is 3 and not 6.
        EXPECT_EQ(option->GetParentNode(), Part("selectbox"));
    }
    // The value given before the options were parsed chooses the second.
    EXPECT_EQ(select->GetSelection(), 1);
    EXPECT_EQ(Shown(), "Banana");
    EXPECT_FALSE(select->IsOpen());
    EXPECT_FALSE(Part("selectbox")->IsVisible());
    EXPECT_FALSE(Part("selectvalue")->IsPseudoClassSet("checked"));
}

TEST_F(SelectControlTest, KeysOpenMoveChooseAndClose) {
    struct Row {
        const char* name;
        std::vector<KeyIdentifier> keys;
        bool open;
        // Index of the entry the keys have moved to; -1 is expected whenever the list ends up
        // closed.
        int highlight;
        std::string value;
        std::vector<std::string> changes;
    };
    // In the last row the first Return opens on b (1), Up goes to 0 and Return takes a; the next
    // Return opens on 0, two Downs reach 2 and Return takes c. Where the list stays open, the
    // value is still b, because moving the highlight chooses nothing.
    const Row rows[] = {
        {"return opens on the chosen entry", {KI_RETURN}, true, 1, "b", {}},
        {"down and return choose the next", {KI_RETURN, KI_DOWN, KI_RETURN}, false, -1, "c", {"c"}},
        {"down stops at the last", {KI_RETURN, KI_DOWN, KI_DOWN, KI_DOWN}, true, 2, "b", {}},
        {"up stops at the first", {KI_RETURN, KI_UP, KI_UP, KI_UP}, true, 0, "b", {}},
        {"escape closes without a choice", {KI_RETURN, KI_UP, KI_ESCAPE}, false, -1, "b", {}},
        {"the same entry sends no change", {KI_RETURN, KI_RETURN}, false, -1, "b", {}},
        {"arrows while closed leave the value", {KI_DOWN, KI_UP}, false, -1, "b", {}},
        {"two choices, two changes",
         {KI_RETURN, KI_UP, KI_RETURN, KI_RETURN, KI_DOWN, KI_DOWN, KI_RETURN},
         false,
         -1,
         "c",
         {"a", "c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows share one select, so each starts again from b. Setting the attribute sends no
        // event, and the clear drops what the row before recorded.
        select->SetAttribute("value", "b");
        changes.values.clear();
        ASSERT_TRUE(select->Focus());
        for (const KeyIdentifier key : row.keys) {
            fixture.context.ProcessKeyDown(key, 0);
        }
        EXPECT_EQ(select->IsOpen(), row.open);
        EXPECT_EQ(Part("selectvalue")->IsPseudoClassSet("checked"), row.open);
        EXPECT_EQ(Part("selectbox")->IsVisible(), row.open);
        EXPECT_EQ(select->GetHighlight(), row.highlight);
        EXPECT_EQ(select->GetValue(), row.value);
        EXPECT_EQ(select->GetAttribute("value", std::string()), row.value);
        EXPECT_EQ(changes.values, row.changes);
        // Some rows end with the list open; left so, the next row's first Return would choose
        // instead of open.
        select->Close();
    }
}

TEST_F(SelectControlTest, OpenListTakesItsKeysFromTheDocument) {
    // Records the keydown events that reach the document, which is how the test tells a key used
    // up by the list from one passed on.
    Recorder document_keys;
    fixture.document->AddEventListener(EventId::Keydown, &document_keys);
    ASSERT_TRUE(select->Focus());
    fixture.context.ProcessKeyDown(KI_RETURN, 0); // the click it makes opens
    fixture.context.ProcessKeyDown(KI_DOWN, 0);
    fixture.context.ProcessKeyDown(KI_ESCAPE, 0);
    EXPECT_TRUE(document_keys.seen.size() == 1) << "only the opening Return goes on";
    fixture.context.ProcessKeyDown(KI_DOWN, 0); // closed: navigation's again
    EXPECT_EQ(document_keys.seen.size(), 2u);
    // The recorder is a local and is destroyed before the fixture, so the document must drop its
    // pointer first.
    fixture.document->RemoveEventListener(EventId::Keydown, &document_keys);
}

TEST_F(SelectControlTest, PointerOpensChoosesAndClosesOutside) {
    ClickAt(50, 10);
    ASSERT_TRUE(select->IsOpen());
    EXPECT_EQ(fixture.context.GetFocusElement(), select);
    // The list starts below the select: rows of 10 from y 20.
    ClickAt(50, 25);
    EXPECT_FALSE(select->IsOpen());
    EXPECT_EQ(select->GetValue(), "a");
    EXPECT_EQ(changes.values, std::vector<std::string>{"a"});
    EXPECT_EQ(Shown(), "Apple");
    EXPECT_EQ(fixture.context.GetFocusElement(), select) << "the focus comes back from the entry";

    ClickAt(50, 10);
    ASSERT_TRUE(select->IsOpen());
    // ClickAt updates before it clicks, not after, so the list just opened needs a layout before
    // the pointer can find its entries.
    fixture.context.Update();
    fixture.context.ProcessMouseMove(50, 45, 0);
    // y 45 falls in the third row, 40 to 50, hence index 2.
    EXPECT_EQ(select->GetHighlight(), 2) << "the pointer moves the highlight";
    ClickAt(50, 10);
    EXPECT_FALSE(select->IsOpen()) << "a click on the select closes it again";

    ClickAt(50, 10);
    ASSERT_TRUE(select->IsOpen());
    // Below the list: the document takes the focus, the list closes.
    ClickAt(50, 90);
    EXPECT_FALSE(select->IsOpen());
    EXPECT_EQ(select->GetValue(), "a");
    // The single change is still the one from choosing a; the two later closings added none.
    EXPECT_EQ(changes.values.size(), 1u);
}

TEST_F(SelectControlTest, WhatClosesTheOpenList) {
    struct Row {
        const char* name;
        std::function<void()> act;
        bool open;
    };
    // y 90 is below both the list and the outside element, while y 35 is on the second entry.
    // Losing the focus to the document alone keeps the list open; another element taking it closes
    // it.
    const Row rows[] = {
        {"the focus falling back to the document", [this] { select->Blur(); }, true},
        {"the focus moving to another element", [this] { fixture.document->GetElementById("outside")->Focus(); },
         false},
        {"a press outside", [this] { ClickAt(50, 90); }, false},
        {"a press on the select's value", [this] { ClickAt(20, 10); }, false},
        {"moving the pointer over the list", [this] { fixture.context.ProcessMouseMove(50, 35, 0); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClickAt(50, 10);
        ASSERT_TRUE(select->IsOpen());
        row.act();
        EXPECT_EQ(select->IsOpen(), row.open);
        // Closes what the open rows leave behind, as the click at the top of the loop would
        // otherwise close the list instead of opening it. The pointer is then parked away from the
        // select and the list.
        select->Close();
        fixture.context.ProcessMouseMove(50, 95, 0);
    }
    // Destroyed while open, the select no longer hears the document's
    // presses.
    ClickAt(50, 10);
    // RemoveChild hands over ownership, so the reset destroys the select while its list is still
    // open.
    ElementPtr removed = select->GetParentNode()->RemoveChild(select);
    removed.reset();
    // Cleared so that nothing reaches the destroyed element. The click that follows presses on the
    // document, which must no longer call into the select.
    select = nullptr;
    ClickAt(50, 5);
}

// Opened by the pointer, the list takes its keys wherever the focus went.
TEST_F(SelectControlTest, TheOpenListTakesItsKeysWhereverTheFocusIs) {
    // Neither place is the select itself: one row drops the focus to the document, the other gives
    // it to an entry inside the list.
    const struct {
        const char* name;
        std::function<void()> move_focus;
    } rows[] = {
        {"on the document", [this] { select->Blur(); }},
        {"on an entry", [this] { select->GetOptions()[0]->Focus(); }},
    };
    Recorder document_keys;
    fixture.document->AddEventListener(EventId::Keydown, &document_keys);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        select->SetAttribute("value", "b");
        changes.values.clear();
        ClickAt(50, 10);
        row.move_focus();
        ASSERT_TRUE(select->IsOpen());
        fixture.context.ProcessKeyDown(KI_DOWN, 0);
        fixture.context.ProcessKeyDown(KI_RETURN, 0);
        EXPECT_TRUE(document_keys.seen.empty()) << "the list took them";
        EXPECT_FALSE(select->IsOpen());
        // Opening puts the highlight on b at index 1, so one Down and Return choose c.
        EXPECT_EQ(changes.values, std::vector<std::string>{"c"});
    }
    // Closed, the keys are the document's again.
    select->Blur();
    fixture.context.ProcessKeyDown(KI_DOWN, 0);
    EXPECT_EQ(document_keys.seen.size(), 1u);
    fixture.document->RemoveEventListener(EventId::Keydown, &document_keys);
}

TEST_F(SelectControlTest, ValuesFromCodeChooseSilently) {
    struct Row {
        const char* value;
        int selection;
        const char* shown;
    };
    // The unmatched value comes right after a matched one, which shows that the earlier selection
    // and its text are cleared and not left standing.
    const Row rows[] = {{"c", 2, "Cherry"}, {"zzz", -1, ""}, {"", -1, ""}, {"a", 0, "Apple"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        select->SetAttribute("value", row.value);
        EXPECT_EQ(select->GetSelection(), row.selection);
        EXPECT_EQ(Shown(), row.shown);
    }
    EXPECT_TRUE(changes.values.empty());
}

// Options built from code may get their value before or after they join
// the list, and the select its value before or after its options: the one
// shown is always the option holding the value, none when none holds it.
TEST_F(SelectControlTest, BuildOrderLeavesTheOptionHoldingTheValue) {
    struct Row {
        const char* name;
        const char* value; // null: never set
        int selection;
        const char* shown;
    };
    const Row rows[] = {
        // The last one: no later option's joining chooses again.
        {"a value held by the last option", "c", 2, "Cherry"},
        {"a value held by the first option", "a", 0, "Apple"},
        {"a value matching none", "zzz", -1, ""},
        {"no value", nullptr, -1, ""},
    };
    // Appends a new select and points the shared member at it, so Shown and Part look at this one.
    // The select from SetUp stays in the document, untouched.
    const auto build = [this](const Row& row, bool value_first, bool option_value_first) {
        ElementPtr made = fixture.document->CreateElement("select");
        // AppendChild takes the ownership and returns the plain pointer used from here on; the
        // moved-from handle is empty.
        auto* built = dynamic_cast<ElementFormControlSelect*>(fixture.document->AppendChild(std::move(made)));
        select = built;
        select->AddEventListener(EventId::Change, &changes);
        if (row.value && value_first) {
            select->SetAttribute("value", row.value);
        }
        // The first pair's spelled-out type gives the list its element type, so the others can be
        // bare braces.
        for (const auto& [value, text] : {std::pair{"a", "Apple"}, {"b", "Banana"}, {"c", "Cherry"}}) {
            ElementPtr option = fixture.document->CreateElement("option");
            option->AppendChild(std::make_unique<ElementText>(text));
            if (option_value_first) {
                option->SetAttribute("value", value);
            }
            // The option's handle is spent after the move, so a value set late has to go through
            // the returned pointer, by then inside the list.
            Element* added = select->AppendChild(std::move(option));
            if (!option_value_first) {
                added->SetAttribute("value", value);
            }
        }
        if (row.value && !value_first) {
            select->SetAttribute("value", row.value);
        }
    };
    for (const Row& row : rows) {
        // Two flags over four rows give sixteen builds, and the order of building must make no
        // difference to any expected result.
        for (const bool value_first : {true, false}) {
            for (const bool option_value_first : {true, false}) {
                SCOPED_TRACE(std::string(row.name) + (value_first ? ", value first" : ", options first") +
                             (option_value_first ? ", option values before joining" : ", option values after"));
                changes.values.clear();
                build(row, value_first, option_value_first);
                ASSERT_NE(select, nullptr);
                EXPECT_EQ(select->GetSelection(), row.selection);
                EXPECT_EQ(Shown(), row.shown);
                EXPECT_TRUE(changes.values.empty()) << "building sends no change";
                // The returned handle is dropped, which destroys this select. The pointer is
                // cleared so the next build starts without a stale one.
                fixture.document->RemoveChild(select);
                select = nullptr;
            }
        }
    }
}

// An option's own value decides: changing or removing it chooses again, and
// an option without one matches no value, not even the empty one.
TEST_F(SelectControlTest, AnOptionsValueChangingChoosesAgain) {
    struct Row {
        const char* name;
        std::function<void()> act;
        int selection;
        const char* shown;
    };
    const auto option = [this](int i) { return select->GetOptions()[i]; };
    // The rows build on each other and must run in this order. The select wants b: option 1 gives
    // it up, so none is chosen; option 2 takes it, then option 0 does too and wins as the first
    // match; when option 0 loses its value, the choice returns to 2. By the fifth row option 0 has
    // no value at all, which is what that row needs.
    const Row rows[] = {
        {"the chosen option's value changes", [&] { option(1)->SetAttribute("value", "x"); }, -1, ""},
        {"another option takes the value", [&] { option(2)->SetAttribute("value", "b"); }, 2, "Cherry"},
        {"an earlier one takes it too", [&] { option(0)->SetAttribute("value", "b"); }, 0, "Apple"},
        {"its value goes", [&] { option(0)->RemoveAttribute("value"); }, 2, "Cherry"},
        {"an empty value, no valueless option", [&] { select->SetAttribute("value", ""); }, -1, ""},
        {"an option holding the empty value", [&] { option(1)->SetAttribute("value", ""); }, 1, "Banana"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.act();
        EXPECT_EQ(select->GetSelection(), row.selection);
        EXPECT_EQ(Shown(), row.shown);
    }
    EXPECT_TRUE(changes.values.empty());
}

TEST_F(SelectControlTest, DisabledSelectNeitherOpensNorStaysOpen) {
    ClickAt(50, 10);
    ASSERT_TRUE(select->IsOpen());
    // Disabling must close a list that is already open as well as block later clicks.
    select->SetAttribute("disabled", true);
    EXPECT_FALSE(select->IsOpen());
    ClickAt(50, 10);
    EXPECT_FALSE(select->IsOpen());
    select->RemoveAttribute("disabled");
    // This click doubles as proof that the disabled state left nothing behind: the select opens at
    // once after the attribute goes.
    ClickAt(50, 10);
    EXPECT_TRUE(select->IsOpen());
}

TEST_F(SelectControlTest, OptionsAddedFromCodeJoinTheList) {
    ElementPtr option = fixture.document->CreateElement("option");
    option->SetAttribute("value", "d");
    option->AppendChild(std::make_unique<ElementText>("Date"));
    // The option is appended to the select, not to its list; the select passes it on, and the
    // returned pointer is the option in its new place.
    Element* added = select->AppendChild(std::move(option));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetParentNode(), Part("selectbox"));
    select->SetAttribute("value", "d");
    // The three options from the markup hold indices 0 to 2, so the added one is 3.
    EXPECT_EQ(select->GetSelection(), 3);
    EXPECT_EQ(Shown(), "Date");
    // A part taken away is made again where it is needed.
    select->RemoveChild(Part("selectvalue"));
    EXPECT_EQ(Shown(), "Date");
}

// A raised child is drawn and hit over a later sibling of its parent, and
// no longer once lowered or removed.
TEST(DocRaised, ARaisedElementLiesOverWhatFollowsIt) {
    PaintScene scene(60, 40);
    Element* low = scene.Add(scene.document, "low", 0, 0, 30, 30);
    // The child reaches past its parent: it covers x 10 to 40, and the cover begins at x 20, so
    // the point (35, 15) lies in both of them but outside the parent.
    Element* pop = scene.Add(low, "pop", 10, 10, 30, 20);
    SetBackground(pop, {0, 255, 0, 255});
    Element* cover = scene.Add(scene.document, "cover", 20, 0, 40, 40);
    SetBackground(cover, {0, 0, 255, 255});
    // Raises the given element if there is one, draws, and returns the pixel's colour with the
    // element hit at that point, so painting and hit testing are held to the same order. Null
    // leaves the raised state as it is.
    const auto at = [&](Element* raised) {
        if (raised) {
            raised->SetRaised(true);
        }
        scene.Draw();
        return std::pair{scene.raster.GetPixel(35, 15), scene.context.GetElementAtPoint({35, 15})};
    };
    const Colourb green{0, 255, 0, 255};
    const Colourb blue{0, 0, 255, 255};
    EXPECT_EQ(at(nullptr), std::pair(blue, cover));
    EXPECT_EQ(at(pop), std::pair(green, pop));
    // (5, 5) is inside the parent and outside its child, so raising the child has not taken the
    // parent along.
    EXPECT_EQ(scene.context.GetElementAtPoint({5, 5}), low) << "its parent stays where it was";
    // The parent's opacity still reaches it.
    low->SetProperty(PropertyId::Opacity, Property(0.0f, Unit::Number));
    // With the parent at opacity 0 the raised child paints nothing, and the cover's blue shows
    // although the child is still on top.
    EXPECT_EQ(at(nullptr).first, blue);
    low->SetProperty(PropertyId::Opacity, Property(1.0f, Unit::Number));
    pop->SetRaised(false);
    EXPECT_EQ(at(nullptr), std::pair(blue, cover));
    pop->SetRaised(true);
    // Removed while raised, and kept alive by the handle, so the raised state alone must not keep
    // it on screen. The reset then destroys it, and one more hit test checks that it is no longer
    // looked at.
    ElementPtr removed = low->RemoveChild(pop);
    EXPECT_EQ(at(nullptr), std::pair(blue, cover));
    removed.reset();
    EXPECT_EQ(scene.context.GetElementAtPoint({35, 15}), cover);
}

TEST_F(SelectControlTest, TheOpenListIsRaised) {
    EXPECT_FALSE(Part("selectbox")->IsRaised());
    ClickAt(50, 10);
    EXPECT_TRUE(Part("selectbox")->IsRaised());
    // The list covers the element after the select.
    fixture.context.Update();
    // y 35 is inside the second entry (30 to 40) and also inside the outside element, which comes
    // later in the document and would win were the list not raised.
    EXPECT_EQ(fixture.context.GetElementAtPoint({50, 35})->GetParentNode(), Part("selectbox"));
    fixture.context.ProcessKeyDown(KI_ESCAPE, 0);
    EXPECT_FALSE(Part("selectbox")->IsRaised());
}

} // namespace
} // namespace xlateui::doc::test
