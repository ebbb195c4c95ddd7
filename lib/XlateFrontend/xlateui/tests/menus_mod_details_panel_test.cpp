// The mod details panel: the author line, the locked line for each reason,
// and the toggle and configure button, which only the user's own presses
// report to the mod menu.
#include "core_support.h"
#include "xlateui/button.h"
#include "xlateui/label.h"
#include "xlateui/launcher.h"
#include "xlateui/mod_details_panel.h"
#include "xlateui/theme.h"
#include "xlateui/toggle.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;

// Fixture with one panel in an open context. The tests fill the panel over and over instead of
// making a new one, so they also show that a fill replaces what the one before it set.
class ModDetailsPanelTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        theme::install();
        context = shown_context();
        context.open();
        panel = context.create_element<ModDetailsPanel>(context.get_root_element());
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the context is closed before the base fixture tears down.
        context.close();
        CoreTest::TearDown();
    }
    // What the label shows once the queued texts are set.
    std::string text_of(const Element* e) {
        context.process_updates();
        return e->get_base()->GetInnerRML();
    }
    // Compares the element's own Display property with the one a Style set to None produces. An
    // element that never had Display set counts as not hidden, and a hidden parent goes unnoticed.
    static bool hidden(const Element& e) {
        Style none;
        none.set_display(Display::None);
        const Property* p = e.get_base()->GetLocalProperty(PropertyId::Display);
        return p != nullptr && *p == none.get_properties().at(PropertyId::Display);
    }
    // The thumbnail source is built from the mod id, so "speedy" gives "?/mods/speedy/thumb".
    // `reason` may be left out where the lock line is of no interest.
    void fill(const xlate::mods::ModDetails& d, bool enabled, bool allowed, bool locked, bool configurable,
              uint32_t reason = 0) {
        panel->set_mod_details(d, "?/mods/" + d.mod_id + "/thumb", enabled, allowed, locked, configurable, reason);
    }
    // The long and the short description differ, so a panel showing the wrong one fails the test.
    // The version numbers 1, 2 and 3 are expected back as "1.2.3".
    static xlate::mods::ModDetails details(std::vector<std::string> authors = {}) {
        xlate::mods::ModDetails d;
        d.mod_id = "speedy";
        d.display_name = "Speedy Karts";
        d.version = {1, 2, 3};
        d.authors = std::move(authors);
        d.description = "The long text.";
        d.short_description = "Short.";
        return d;
    }

    ContextId context;
    ModDetailsPanel* panel = nullptr;
};

TEST_F(ModDetailsPanelTest, ShowsTheModsTextsWithTheAuthorsJoinedAfterOneSpace) {
    const struct Case {
        std::vector<std::string> authors;
        const char* line;
    } cases[] = {
        {{"A", "B"}, "Authors: A, B"},
        {{}, "Authors:"},
        {{"Solo"}, "Authors: Solo"},
        {{"A", "B", "C"}, "Authors: A, B, C"},
    };
    // The cases share one panel. The empty author list comes right after "A, B", so leftover names
    // would show, and its expected text has no space after the colon.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fill(details(c.authors), true, true, false, true);
        EXPECT_EQ(text_of(panel->get_authors_label()), c.line);
    }
    EXPECT_EQ(text_of(panel->get_title_label()), "Speedy Karts");
    EXPECT_EQ(text_of(panel->get_version_label()), "1.2.3");
    // The long description, not the list row's short one.
    EXPECT_EQ(text_of(panel->get_description_label()), "The long text.");
    EXPECT_EQ(panel->get_thumbnail()->get_base()->GetAttribute("src", std::string()), "?/mods/speedy/thumb");
    EXPECT_EQ(panel->get_mod_details().mod_id, "speedy");
}

TEST_F(ModDetailsPanelTest, ALockedModSaysWhyAndAnUnlockedOneHidesTheLineKeepingItsText) {
    const struct Case {
        uint32_t reason;
        const char* text;
    } cases[] = {
        {0, "A currently enabled mod requires this mod"},
        {1, "This mod has already been integrated into the game"},
        {2, "This version of the mod is known to cause issues. Please update it"},
        {3, "This mod is known to cause issues. Please uninstall it"},
        {4, "Reason is unknown"},
        {0xFFFFFFFF, "Reason is unknown"},
    };
    // Reasons 0 to 3 have texts of their own. 4, the first past them, and the largest 32-bit value
    // both have to end in the fallback text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        fill(details(), true, false, true, false, c.reason);
        EXPECT_FALSE(hidden(*panel->get_locked_label()));
        EXPECT_EQ(text_of(panel->get_locked_label()), c.text);
    }
    // Reason 2 has a text of its own, yet the label still holds the fallback from the loop's last
    // case: an unlocked fill hides the line without writing to it.
    fill(details(), true, true, false, false, 2);
    EXPECT_TRUE(hidden(*panel->get_locked_label()));
    EXPECT_EQ(text_of(panel->get_locked_label()), "Reason is unknown");
}

TEST_F(ModDetailsPanelTest, FillingMovesTheControlsSilentlyAndOnlyPressesReachTheMenu) {
    std::vector<bool> toggled;
    int configured = 0;
    // Without callbacks a press does nothing.
    panel->get_enable_toggle()->process_event({EventType::Click, EventClick{}});
    panel->get_configure_button()->process_event({EventType::Click, EventClick{}});
    panel->set_mod_toggled_callback([&](bool on) { toggled.push_back(on); });
    panel->set_mod_configure_callback([&] { ++configured; });

    const struct Case {
        bool enabled, allowed, configurable;
    } cases[] = {{true, false, false}, {false, true, true}, {true, true, false}, {false, false, true}};
    // `enabled` alternates between the cases, so from the second fill on the toggle really changes
    // its state. A toggle that reported such changes would leave entries in `toggled`.
    for (const Case& c : cases) {
        fill(details(), c.enabled, c.allowed, !c.allowed, c.configurable);
        EXPECT_EQ(panel->get_enable_toggle()->is_checked(), c.enabled);
        EXPECT_EQ(panel->get_enable_toggle()->is_enabled(), c.allowed);
        EXPECT_EQ(panel->get_configure_button()->is_enabled(), c.configurable);
    }
    EXPECT_TRUE(toggled.empty());
    EXPECT_EQ(configured, 0);

    // The last fill left the toggle off and locked; unlock it and press.
    fill(details(), false, true, false, true);
    // The fill left the toggle off, so the press turns it on and the callback gets true, once.
    panel->get_enable_toggle()->process_event({EventType::Click, EventClick{}});
    panel->get_configure_button()->process_event({EventType::Click, EventClick{}});
    EXPECT_EQ(toggled, std::vector<bool>{true});
    EXPECT_EQ(configured, 1);
}

} // namespace
} // namespace xlateui::test
