// Event paths through capture, target and bubble; hover and active state;
// focus by click, Return and Tab.
#include <gtest/gtest.h>

#include "doc_support.h"

namespace xlateui::doc::test {
namespace {

using input::KI_RETURN;
using input::KI_TAB;
using input::KM_SHIFT;

// One delivery as the recorder saw it. The defaulted comparison lets whole paths be compared as
// vectors, order included.
struct Path {
    std::string element;
    EventPhase phase;
    bool operator==(const Path&) const = default;
};

// Lets googletest print a failed path readably, the element's id followed by the phase as a
// number.
std::ostream& operator<<(std::ostream& os, const Path& p) {
    return os << p.element << "@" << static_cast<int>(p.phase);
}

enum class Action { PointerClick, ReturnKey, PointerEnter };

// stop_at is the id of the element at which the recorder stops the event, and has_button says
// whether every event delivered must carry a button parameter.
struct DispatchCase {
    const char* name;
    EventId listen;
    Action action;
    bool capture_on_outer;
    std::string stop_at;
    std::vector<Path> expected;
    bool has_button;
};

TEST(DocEvents, DispatchPathsFollowPhasesAndStopPropagation) {
    const DispatchCase cases[] = {
        {"click bubbles from the child to the document",
         EventId::Click,
         Action::PointerClick,
         false,
         "",
         {{"inner", EventPhase::Target}, {"outer", EventPhase::Bubble}, {"doc", EventPhase::Bubble}},
         true},
        {"a capture listener runs before the target",
         EventId::Click,
         Action::PointerClick,
         true,
         "",
         {{"outer", EventPhase::Capture}, {"inner", EventPhase::Target}, {"doc", EventPhase::Bubble}},
         true},
        {"stopping at the target ends the path",
         EventId::Click,
         Action::PointerClick,
         false,
         "inner",
         {{"inner", EventPhase::Target}},
         true},
        {"stopping in capture keeps the target from seeing it",
         EventId::Click,
         Action::PointerClick,
         true,
         "outer",
         {{"outer", EventPhase::Capture}},
         true},
        {"mouseover reaches an ancestor in the bubble phase",
         EventId::Mouseover,
         Action::PointerEnter,
         false,
         "",
         {{"inner", EventPhase::Target}, {"outer", EventPhase::Bubble}, {"doc", EventPhase::Bubble}},
         false},
        {"a click from Return carries no button",
         EventId::Click,
         Action::ReturnKey,
         false,
         "",
         {{"inner", EventPhase::Target}, {"outer", EventPhase::Bubble}, {"doc", EventPhase::Bubble}},
         false},
    };
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture, so it is destroyed after the elements that hold a pointer
        // to it.
        Recorder recorder;
        DocFixture f;
        Element* outer = f.Add(f.document, "outer");
        Element* inner = f.Add(outer, "inner");
        // Gives inner an area, so that the pointer at 20, 20 hits it and not just the document.
        inner->SetProperty(PropertyId::Height, Px(50));
        recorder.stop_at = c.stop_at;
        inner->AddEventListener(c.listen, &recorder);
        // With the flag set, outer hears the event on the way down and not again on the way up, so
        // it appears once, ahead of the target.
        outer->AddEventListener(c.listen, &recorder, c.capture_on_outer);
        f.document->AddEventListener(c.listen, &recorder);
        // Hit testing works on laid-out boxes, so the update has to come before the pointer moves.
        f.context.Update();
        switch (c.action) {
            case Action::PointerClick:
                f.context.ProcessMouseMove(20, 20, 0);
                f.context.ProcessMouseButtonDown(0, 0);
                f.context.ProcessMouseButtonUp(0, 0);
                break;
            case Action::ReturnKey:
                // Return goes to the focused element, so the case means nothing unless inner took
                // the focus.
                ASSERT_TRUE(inner->Focus());
                f.context.ProcessKeyDown(KI_RETURN, 0);
                break;
            case Action::PointerEnter:
                f.context.ProcessMouseMove(20, 20, 0);
                break;
        }
        std::vector<Path> path;
        for (const Seen& s : recorder.seen) {
            path.push_back({s.element, s.phase});
            // Tells a pointer's click from the one Return makes: both follow the same path, but
            // the latter has no button, and neither has a mouseover.
            EXPECT_EQ(s.has_button, c.has_button) << s.element;
        }
        EXPECT_EQ(path, c.expected);
    }
}

// Button is left out of the dispatched parameters, so the reader gets its default of 3. The
// mouse_x that was passed wins over the default of -1.
TEST(DocEvents, MissingParameterGivesTheDefault) {
    struct Reader final : EventListener {
        void ProcessEvent(Event& e) override {
            button = e.GetParameter<int>("button", 3);
            x = e.GetParameter<float>("mouse_x", -1);
        }
        // The starting values match neither expected result, so a listener that was never called
        // fails the test.
        int button = -2;
        float x = 0;
    } reader; // outlives the document it listens to
    DocFixture f;
    f.document->AddEventListener(EventId::Mousedown, &reader);
    f.document->DispatchEvent(EventId::Mousedown, {{"mouse_x", 4.5f}});
    EXPECT_EQ(reader.button, 3);
    EXPECT_EQ(reader.x, 4.5f);
}

TEST(DocEvents, HoverAndActiveFollowThePointer) {
    Recorder clicks;
    DocFixture f;
    Element* a = f.Add(f.document, "a");
    a->SetProperty(PropertyId::Height, Px(40));
    Element* b = f.Add(f.document, "b");
    b->SetProperty(PropertyId::Height, Px(40));
    a->AddEventListener(EventId::Click, &clicks);
    b->AddEventListener(EventId::Click, &clicks);
    f.context.Update();

    // The two boxes are 40 px high and stacked: y 5 falls in a and y 50 in b.
    f.context.ProcessMouseMove(5, 5, 0);
    EXPECT_TRUE(a->IsPseudoClassSet("hover"));
    // Hover covers the whole chain up from the element under the pointer, the document included.
    EXPECT_TRUE(f.document->IsPseudoClassSet("hover"));
    f.context.ProcessMouseButtonDown(0, 0);
    EXPECT_TRUE(a->IsPseudoClassSet("active"));
    // Released over another element: no click anywhere.
    f.context.ProcessMouseMove(5, 50, 0);
    EXPECT_FALSE(a->IsPseudoClassSet("hover"));
    EXPECT_TRUE(b->IsPseudoClassSet("hover"));
    // A click needs press and release on the same element. Releasing over b still clears the
    // active state of a, where the press was.
    f.context.ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(a->IsPseudoClassSet("active"));
    EXPECT_TRUE(clicks.seen.empty());
    // The right button presses but never clicks.
    f.context.ProcessMouseButtonDown(1, 0);
    f.context.ProcessMouseButtonUp(1, 0);
    EXPECT_TRUE(clicks.seen.empty());
    // An index of 3 is turned down with false.
    EXPECT_FALSE(f.context.ProcessMouseButtonDown(3, 0));
}

TEST(DocEvents, ClickingAFocusableElementMovesTheFocus) {
    Recorder focus;
    DocFixture f;
    Element* a = f.Add(f.document, "a");
    a->SetProperty(PropertyId::Height, Px(40));
    Element* b = f.Add(f.document, "b");
    b->SetProperty(PropertyId::Height, Px(40));
    b->SetProperty(PropertyId::Focus, Property::Keyword(style::Focus::None));
    a->AddEventListener(EventId::Focus, &focus);
    a->AddEventListener(EventId::Blur, &focus);
    f.context.Update();

    f.context.ProcessMouseMove(5, 5, 0);
    // The focus moves on the press; no release is needed.
    f.context.ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(f.context.GetFocusElement(), a);
    EXPECT_TRUE(a->IsPseudoClassSet("focus"));
    // Focus from the pointer doesn't count as visible focus, unlike focus reached by Tab.
    EXPECT_FALSE(a->IsPseudoClassSet("focus-visible"));
    // b takes no focus: it goes to its nearest focusable ancestor.
    f.context.ProcessMouseMove(5, 50, 0);
    f.context.ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(f.context.GetFocusElement(), f.document);
    // The size check guards the two indexed reads. One focus and one blur also show that a was not
    // told twice.
    ASSERT_EQ(focus.seen.size(), 2u);
    EXPECT_EQ(focus.seen[0].id, EventId::Focus);
    EXPECT_EQ(focus.seen[1].id, EventId::Blur);
}

// The key event finishes its path through a and the document before the click is sent. The
// document doesn't listen for clicks, so the click shows up for a alone.
TEST(DocEvents, ReturnOnTheFocusedElementClicksItOnce) {
    Recorder recorder;
    DocFixture f;
    Element* a = f.Add(f.document, "a");
    a->AddEventListener(EventId::Click, &recorder);
    a->AddEventListener(EventId::Keydown, &recorder);
    f.document->AddEventListener(EventId::Keydown, &recorder);
    ASSERT_TRUE(a->Focus(false));
    f.context.ProcessKeyDown(KI_RETURN, 0);
    std::vector<std::pair<std::string, EventId>> seen;
    for (const Seen& s : recorder.seen) {
        seen.emplace_back(s.element, s.id);
    }
    const std::vector<std::pair<std::string, EventId>> expected = {
        {"a", EventId::Keydown}, {"doc", EventId::Keydown}, {"a", EventId::Click}};
    EXPECT_EQ(seen, expected);

    // A listener that stops the key keeps the click from happening.
    recorder.seen.clear();
    recorder.stop_at = "a";
    f.context.ProcessKeyDown(KI_RETURN, 0);
    // The one record is the keydown at a; neither the document's keydown nor a click followed.
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(DocEvents, BlurOfTheFocusedLeafReturnsTheFocusToTheDocument) {
    DocFixture f;
    Element* a = f.Add(f.document, "a");
    ASSERT_TRUE(a->Focus());
    EXPECT_TRUE(a->IsPseudoClassSet("focus-visible"));
    // The focus falls back to the document, not to nothing, so later keys still have a target.
    f.context.GetFocusElement()->Blur();
    EXPECT_EQ(f.context.GetFocusElement(), f.document);
    EXPECT_FALSE(a->IsPseudoClassSet("focus"));
}

TEST(DocEvents, RemovingTheFocusedElementDropsItsFocusAndHover) {
    DocFixture f;
    Element* a = f.Add(f.document, "a");
    a->SetProperty(PropertyId::Height, Px(40));
    f.context.Update();
    f.context.ProcessMouseMove(5, 5, 0);
    ASSERT_TRUE(a->Focus());
    // RemoveChild hands the ownership back, so a is still alive while the focus and hover are
    // checked, and is destroyed by the reset further down.
    ElementPtr removed = f.document->RemoveChild(a);
    ASSERT_TRUE(removed);
    EXPECT_EQ(f.context.GetFocusElement(), f.document);
    EXPECT_EQ(f.context.GetHoverElement(), nullptr);
    removed.reset();
    // Nothing refers to the destroyed element any more.
    f.context.ProcessMouseMove(6, 6, 0);
    // With the old focus and hover gone, this input would reach freed memory if the context had
    // kept a pointer to the element.
    f.context.ProcessKeyDown(KI_RETURN, 0);
    EXPECT_EQ(f.context.GetHoverElement(), f.document);
}

TEST(DocEvents, ListenerThatDestroysItsElementEndsTheDispatchSafely) {
    Recorder after;
    struct Destroyer final : EventListener {
        // The returned owner is dropped at once, so outer and the inner element being dispatched
        // to are destroyed in the middle of the event.
        void ProcessEvent(Event&) override { doc->RemoveChild(victim); }
        ElementDocument* doc;
        Element* victim;
    } destroyer;
    DocFixture f;
    Element* outer = f.Add(f.document, "outer");
    Element* inner = f.Add(outer, "inner");
    destroyer.doc = f.document;
    destroyer.victim = outer;
    inner->AddEventListener(EventId::Click, &destroyer);
    outer->AddEventListener(EventId::Click, &after);
    f.document->AddEventListener(EventId::Click, &after);
    inner->Click();
    // The path goes on past the destroyed outer, whose listener is not called, and ends at the
    // document, which is still there.
    ASSERT_EQ(after.seen.size(), 1u);
    EXPECT_EQ(after.seen[0].element, "doc");
}

// Hiding a document blurs its focused element once, after the focus has
// moved to the document still shown, also when the blur listener removes
// the element it was sent to.
TEST(DocEvents, HidingADocumentBlursItsFocusedElementOnce) {
    // Runs once with a listener that merely looks on and once with one that takes the element out
    // during its own blur.
    for (const bool remove_on_blur : {false, true}) {
        SCOPED_TRACE(remove_on_blur);
        struct OnBlur final : EventListener {
            void ProcessEvent(Event& event) override {
                seen.push_back(event.GetId());
                // Captured inside the listener, since checking after Hide couldn't tell whether
                // the focus moved before the blur or after it.
                focus_then = context->GetFocusElement();
                if (remove) {
                    // Keeps the element alive in removed, so this case is about leaving the tree
                    // and not about destruction during dispatch.
                    removed = event.GetCurrentElement()->GetParentNode()->RemoveChild(event.GetCurrentElement());
                }
            }
            Context* context = nullptr;
            bool remove = false;
            std::vector<EventId> seen;
            Element* focus_then = nullptr;
            ElementPtr removed;
        } on_blur;
        DocFixture f;
        ElementDocument* other = f.context.CreateDocument();
        // Shown without taking the focus; it is the document the focus has to fall to when the
        // first one hides.
        other->Show(ModalFlag::None, FocusFlag::None);
        Element* a = f.Add(f.document, "a");
        ASSERT_TRUE(a->Focus());
        on_blur.context = &f.context;
        on_blur.remove = remove_on_blur;
        a->AddEventListener(EventId::Blur, &on_blur);
        f.document->Hide();
        EXPECT_EQ(on_blur.seen, std::vector<EventId>{EventId::Blur});
        EXPECT_EQ(on_blur.focus_then, other);
        EXPECT_EQ(f.context.GetFocusElement(), other);
        if (!remove_on_blur) {
            // Checked only where a is still in its document.
            EXPECT_FALSE(a->IsPseudoClassSet("focus"));
        }
        // Hiding again and pressing a key must not bring a second blur, so the count stays at 1.
        f.document->Hide();
        f.context.ProcessKeyDown(KI_RETURN, 0);
        EXPECT_EQ(on_blur.seen.size(), 1u);
        // The listener is declared before the fixture and would outlive it, so the element is
        // released here while its context still exists.
        on_blur.removed.reset();
    }
}

// Tab order: three focusable boxes with a hidden one, one with focus none
// and one with tab-index none between them.
struct TabFixture : DocFixture {
    Element* first;
    Element* second;
    Element* last;
    TabFixture() {
        // Marks an element as a Tab stop. The hidden and unfocusable boxes get it too, so what
        // keeps them out is the display or focus property alone.
        const auto stop = [](Element* e) {
            e->SetProperty(PropertyId::TabIndex, Property::Keyword(style::TabIndex::Auto));
        };
        first = Add(document, "first");
        stop(first);
        Element* hidden = Add(document, "hidden");
        stop(hidden);
        hidden->SetProperty(PropertyId::Display, Property::Keyword(style::Display::None));
        // Not a stop itself, but the walk has to go down into it to find second.
        Element* group = Add(document, "group");
        second = Add(group, "second");
        stop(second);
        Element* unfocusable = Add(group, "unfocusable");
        stop(unfocusable);
        unfocusable->SetProperty(PropertyId::Focus, Property::Keyword(style::Focus::None));
        Element* plain = Add(document, "plain");
        plain->SetProperty(PropertyId::TabIndex, Property::Keyword(style::TabIndex::None));
        last = Add(document, "last");
        stop(last);
    }
};

// From first the walk goes to second, then last, then wraps to first. With Shift it wraps the
// other way at once, to last, and comes back through second.
TEST(DocEvents, TabWalksTheTabStopsAndWraps) {
    TabFixture f;
    ASSERT_TRUE(f.first->Focus(false));
    const struct {
        int modifiers;
        Element* expected;
    } steps[] = {{0, f.second},      {0, f.last},          {0, f.first},
                 {KM_SHIFT, f.last}, {KM_SHIFT, f.second}, {KM_SHIFT, f.first}};
    for (const auto& step : steps) {
        f.context.ProcessKeyDown(KI_TAB, step.modifiers);
        // Each step starts from the focus the one before left, so a wrong stop ends the test
        // instead of failing every later step too.
        ASSERT_EQ(f.context.GetFocusElement(), step.expected) << f.context.GetFocusElement()->GetId();
        EXPECT_TRUE(step.expected->IsPseudoClassSet("focus-visible"));
    }
    // Starting from the document itself, the search finds the first stop inside it.
    EXPECT_EQ(FindNextFocusable(f.document), f.first);
}

TEST(DocEvents, ShowFocusesTheAutofocusElement) {
    // Builds its own context because the attribute has to be in place before the document is
    // shown.
    Context context("main", {100, 100});
    ElementDocument* document = context.CreateDocument();
    ASSERT_NE(document, nullptr);
    Element* target = document->AppendChild(document->CreateElement("div"));
    // Show looks for this attribute when it picks the focus, so it must be set first.
    target->SetAttribute("autofocus", true);
    document->Show();
    EXPECT_EQ(context.GetFocusElement(), target);
    // A div can be made as an element but not as a document, and the call gives null.
    EXPECT_EQ(context.CreateDocument("div"), nullptr);
}

} // namespace
} // namespace xlateui::doc::test
