// Element: library events turned into toolkit events by phase, the thread's
// contexts restored however a translation ends, state styles, disabled
// propagation, escaped text and the generic callback queue.
#include <thread>

#include "core_support.h"
#include "xlateui/ui_callbacks.h"

namespace xlateui::test {
namespace {

using doc::EventId;

// Names an event as short text so that the tests can compare strings. Drag phases, directions and
// menu actions print as the number of their enumerator, so a phase with value 2 reads "drag 2" and
// reordering such an enum changes the expected texts. The payload must hold the alternative that
// fits the type, or std::get throws.
std::string describe(const Event& e) {
    switch (e.type) {
        case EventType::Click:
            return "click";
        case EventType::Focus:
            return std::get<EventFocus>(e.payload).active ? "focus" : "blur";
        case EventType::Hover:
            return std::get<EventHover>(e.payload).active ? "hover in" : "hover out";
        case EventType::Enable:
            return std::get<EventEnable>(e.payload).active ? "enabled" : "disabled";
        case EventType::Drag:
            return "drag " + std::to_string(static_cast<int>(std::get<EventDrag>(e.payload).phase));
        case EventType::Navigate:
            return "navigate " + std::to_string(static_cast<int>(std::get<EventNavigate>(e.payload).direction));
        case EventType::MouseButton: {
            const auto& m = std::get<EventMouseButton>(e.payload);
            return "button " + std::to_string(m.button) + (m.pressed ? " down" : " up");
        }
        case EventType::MenuAction:
            return "action " + std::to_string(static_cast<int>(std::get<EventMenuAction>(e.payload).action));
        default:
            return "other";
    }
}

// Reading empties the probe's log, so a call reports what arrived since the call before it, and a
// second call in a row gives "". Update events are left out so that they don't mix with the events
// under test.
std::string seen_by(Probe* probe) {
    std::string out;
    for (const Event& e : probe->seen) {
        if (e.type != EventType::Update) {
            out += (out.empty() ? "" : ", ") + describe(e);
        }
    }
    probe->seen.clear();
    return out;
}

constexpr uint32_t kButtonMask = event_bit(EventType::Click) | event_bit(EventType::Focus) |
                                 event_bit(EventType::Hover) | event_bit(EventType::MouseButton) |
                                 event_bit(EventType::Drag) | event_bit(EventType::Navigate) |
                                 event_bit(EventType::MenuAction);

TEST_F(CoreTest, EventsTranslateByPhase) {
    const ContextId context = shown_context();
    const ContextId other = create_context();
    context.open();
    Probe* button = context.create_element<Probe>(context.get_root_element(), kButtonMask);
    // The label listens for Hover alone, so its column stays empty for a click that the button
    // gets by bubbling.
    Probe* label = context.create_element<Probe>(button, event_bit(EventType::Hover));
    context.close();
    // on_label picks where the event starts. From the label, a drag reaches the button as "drag
    // 2", while a drag start from there is seen by neither element.
    const struct {
        const char* name;
        bool on_label;
        EventId id;
        doc::Dictionary parameters;
        const char* button_sees;
        const char* label_sees;
    } rows[] = {
        {"a click on the label bubbles", true, EventId::Click, {{"mouse_x", 3.0f}}, "click", ""},
        {"hover of the label hovers the button", true, EventId::Mouseover, {}, "hover in", "hover in"},
        {"the hovered button hears no second hover", false, EventId::Mouseover, {}, "", ""},
        {"mouse out", false, EventId::Mouseout, {}, "hover out", ""},
        {"middle button", true, EventId::Mousedown, {{"button", 2}}, "button 2 down", ""},
        {"left release", false, EventId::Mouseup, {{"button", 0}}, "button 0 up", ""},
        {"button 3 gives nothing", true, EventId::Mousedown, {{"button", 3}}, "", ""},
        {"no button gives nothing", false, EventId::Mousedown, {}, "", ""},
        {"focus of a descendant", true, EventId::Focus, {}, "", ""},
        {"blur of the button", false, EventId::Blur, {}, "blur", ""},
        {"drag bubbles", true, EventId::Drag, {}, "drag 2", ""},
        {"drag start is target-only", true, EventId::Dragstart, {}, "", ""},
        {"drag end", false, EventId::Dragend, {}, "drag 3", ""},
        {"an arrow key", true, EventId::Keydown, {{"key_identifier", 90}}, "navigate 3", ""},
        {"return", true, EventId::Keydown, {{"key_identifier", 72}}, "action 1", ""},
        {"F17", false, EventId::Keydown, {{"key_identifier", 123}}, "action 6", ""},
        {"a key outside the map", false, EventId::Keydown, {{"key_identifier", 12}}, "", ""},
    };
    // The rows share the two elements and build on each other, so their order matters: "the
    // hovered button hears no second hover" needs the hover of the row before it, and "mouse out"
    // then ends that hover.
    for (const auto& row : rows) {
        // Whatever the thread had open is open again afterwards.
        other.open();
        (row.on_label ? label : button)->get_base()->DispatchEvent(row.id, row.parameters);
        EXPECT_EQ(get_current_context_id(), other) << row.name;
        other.close();
        EXPECT_EQ(seen_by(button), row.button_sees) << row.name;
        EXPECT_EQ(seen_by(label), row.label_sees) << row.name;
    }
}

// A translation that ends early (a fifth mouse button, an arrow key the
// Document takes) still closes what it opened.
TEST_F(CoreTest, EarlyEndsOfATranslationRestoreTheContexts) {
    const ContextId context = shown_context();
    const ContextId other = create_context();
    context.open();
    Document* root = context.get_root_element();
    Probe* first = context.create_element<Probe>(root, kButtonMask);
    Probe* second = context.create_element<Probe>(root, kButtonMask);
    for (Probe* p : {first, second}) {
        p->enable_focus();
        p->set_height(20, Unit::Px);
    }
    context.close();
    layout();
    first->get_base()->DispatchEvent(EventId::Mousedown, {{"button", 4}});
    // Opening and closing a different context right after the dispatch is the probe for anything
    // the shortened translation left open; the same pair follows the key press below.
    other.open();
    other.close();
    first->focus();
    EXPECT_TRUE(press(doc::input::KI_DOWN));
    EXPECT_EQ(library.GetFocusElement(), second->get_base());
    other.open();
    other.close();
    context.open();
    // The library and the context each report a focused element, and after the Down key both have
    // to name the second probe.
    EXPECT_EQ(context.get_focused_element(), second);
    context.close();
}

TEST_F(CoreTest, AStateStyleForTwoStatesAppliesWhileBothAreOn) {
    const ContextId context = create_context();
    context.open();
    Label* label = context.create_element<Label>(context.get_root_element());
    // Reads the red channel from the library element itself, so the checks see what was really
    // written there. Red tells the styles apart: 10 is the label's own colour, 20 the two-state
    // style, 30 the style for "checked".
    const auto background = [label] {
        return label->get_base()->GetLocalProperty(doc::PropertyId::BackgroundColor)->GetColour()->red;
    };
    label->set_background_color(Color{10, 0, 0, 255});
    Style both;
    both.set_background_color(Color{20, 0, 0, 255});
    both.set_opacity(0.5f);
    label->set_style_enabled("hover", true);
    // With "hover" on and "checked" still off, one of the two states is missing, so the background
    // stays at 10 until "checked" is switched on.
    label->add_style(&both, {"hover", "checked"});
    EXPECT_EQ(background(), 10);
    label->set_style_enabled("checked", true);
    EXPECT_EQ(background(), 20);
    label->set_style_enabled("hover", false);
    EXPECT_EQ(background(), 10);
    // What only the state style defines keeps its last value.
    EXPECT_EQ(*label->get_base()->GetLocalProperty(doc::PropertyId::Opacity), doc::Property(0.5f, doc::Unit::Number));
    // A style added for a state already on waits for the next apply.
    Style checked;
    checked.set_background_color(Color{30, 0, 0, 255});
    label->add_style(&checked, "checked");
    EXPECT_EQ(background(), 10);
    // Now "checked" is on and "hover" is off: the two-state style does not match, the new one
    // does, and red goes from 10 to 30.
    label->apply_styles();
    EXPECT_EQ(background(), 30);
    EXPECT_TRUE(label->is_style_enabled("checked"));
    EXPECT_FALSE(label->is_style_enabled("hover"));
    context.close();
}

TEST_F(CoreTest, DisablingStopsWhereTheStateDoesNotChange) {
    const ContextId context = create_context();
    context.open();
    const uint32_t enable = event_bit(EventType::Enable);
    Probe* parent = context.create_element<Probe>(context.get_root_element(), enable);
    Probe* child = context.create_element<Probe>(parent, enable);
    Probe* grandchild = context.create_element<Probe>(child, enable);
    // The change passes down from the child, so the grandchild gets its own "disabled" event.
    child->set_enabled(false);
    EXPECT_EQ(seen_by(child), "disabled");
    EXPECT_EQ(seen_by(grandchild), "disabled");
    // The child is already disabled, so nothing changes for it and the walk stops there; the
    // grandchild below it hears nothing a second time.
    parent->set_enabled(false);
    EXPECT_EQ(seen_by(parent), "disabled");
    EXPECT_EQ(seen_by(child), "");
    EXPECT_EQ(seen_by(grandchild), "");
    // The child was disabled by its own call, which outlasts the parent's: enabling the parent
    // sends it no event and its "disabled" attribute stays.
    parent->set_enabled(true);
    EXPECT_EQ(seen_by(parent), "enabled");
    EXPECT_EQ(seen_by(child), "");
    EXPECT_FALSE(child->is_enabled());
    EXPECT_TRUE(child->get_base()->HasAttribute("disabled"));
    EXPECT_FALSE(parent->get_base()->HasAttribute("disabled"));
    // With the parent enabled again, nothing above holds the child back, so this call reaches the
    // grandchild too.
    child->set_enabled(true);
    EXPECT_EQ(seen_by(grandchild), "enabled");
    EXPECT_FALSE(grandchild->get_base()->HasAttribute("disabled"));
    // An element created under a text element is not its child: neither
    // disabling nor clearing the text element reaches it.
    Label* text = context.create_element<Label>(context.get_root_element(), true);
    Probe* inside = context.create_element<Probe>(text, enable);
    text->set_enabled(false);
    text->clear_children();
    EXPECT_EQ(seen_by(inside), "");
    EXPECT_TRUE(inside->is_enabled());
    context.close();
}

TEST_F(CoreTest, SetTextEscapesMarkup) {
    const ContextId context = create_context();
    context.open();
    Label* label = context.create_element<Label>(context.get_root_element(), true);
    Label* plain = context.create_element<Label>(context.get_root_element(), false);
    // One string covers the markup characters and the line break: "<", "&" and the quotes must
    // come back as plain text, and the newline splits it into three nodes, text, br, text.
    label->set_text("a<b & \"c\"\nd");
    plain->set_text("ignored");
    context.process_updates();
    doc::Element* base = label->get_base();
    // Stops the test here on a wrong count, because the lines below index the children and cast
    // them.
    ASSERT_EQ(base->GetNumChildren(), 3);
    EXPECT_EQ(static_cast<doc::ElementText*>(base->GetChild(0))->GetText(), "a<b & \"c\"");
    EXPECT_EQ(base->GetChild(1)->GetTagName(), "br");
    EXPECT_EQ(static_cast<doc::ElementText*>(base->GetChild(2))->GetText(), "d");
    EXPECT_EQ(plain->get_base()->GetNumChildren(), 0);
    // Markup set as markup is interpreted.
    label->set_inner_rml("<span>x</span>");
    context.process_updates();
    EXPECT_EQ(base->GetChild(0)->GetTagName(), "span");
    context.close();
}

TEST_F(CoreTest, MovingAnElementUpdatesBothParents) {
    const ContextId context = create_context();
    context.open();
    Document* root = context.get_root_element();
    Label* from = context.create_element<Label>(root, false);
    Label* to = context.create_element<Label>(root, false);
    Label* moved = context.create_element<Label>(from, false);
    moved->set_parent(to);
    EXPECT_TRUE(from->get_children().empty());
    ASSERT_EQ(to->get_children().size(), 1u);
    EXPECT_EQ(moved->get_parent(), to);
    // The toolkit's parent and child lists and the library's node tree are separate records of the
    // same move, so both are checked on both sides.
    EXPECT_EQ(moved->get_base()->GetParentNode(), to->get_base());
    EXPECT_EQ(from->get_base()->GetNumChildren(), 0);
    // Destroying the new parent takes the moved element with it.
    const ResourceId to_id = to->get_resource_id();
    EXPECT_TRUE(root->remove_child(to_id, true));
    EXPECT_FALSE(root->remove_child(to_id, true));
    EXPECT_EQ(root->get_base()->GetNumChildren(), 1);
    context.close();
}

// The queue outlives a single test, so records left by an earlier one would be counted by the
// next. Tests that count records empty it first.
void drain_callbacks() {
    QueuedCallback record;
    while (try_take_ui_callback(record)) {
    }
}

TEST_F(CoreTest, EachEntryIsQueuedOnceBeforeTheElementHandlesTheEvent) {
    drain_callbacks();
    const ContextId context = create_context();
    context.open();
    Probe* probe = context.create_element<Probe>(context.get_root_element(), event_bit(EventType::Enable));
    Probe* quiet = context.create_element<Probe>(context.get_root_element(), event_bit(EventType::Enable));
    probe->add_callback_entry({0x1122334455667788ull, 7});
    probe->add_callback_entry({1, 8});
    // This element has no callback entry, so its Enable event leaves no record in the queue.
    quiet->set_enabled(false);
    EXPECT_EQ(ui_callback_count_approx(), 0u);
    context.process_updates();
    probe->set_enabled(false);
    {
        // The text is long and ends in a marker, so a cut would show. The event is gone when this
        // block ends, before the queue is read, so the record has to carry the text itself.
        Event text{EventType::Text, EventText{std::string(5000, 'x') + "end"}};
        probe->handle_event(text);
    }
    context.close();
    std::vector<QueuedCallback> records;
    QueuedCallback record;
    while (try_take_ui_callback(record)) {
        records.push_back(record);
    }
    // Three events, Update, Enable and Text, times the two entries on the probe make six records.
    ASSERT_EQ(records.size(), 6u);
    const EventType types[] = {EventType::Update, EventType::Update, EventType::Enable,
                               EventType::Enable, EventType::Text,   EventType::Text};
    for (std::size_t i = 0; i < records.size(); i++) {
        EXPECT_EQ(records[i].type, types[i]) << i;
        EXPECT_EQ(records[i].resource, probe->get_resource_id());
        // For one event the entries are queued in the order they were added, so even indexes hold
        // the entry with 7 and odd ones the entry with 8.
        EXPECT_EQ(records[i].callback.second, i % 2 == 0 ? 7u : 8u);
    }
    EXPECT_EQ(records[0].callback.first, 0x1122334455667788ull);
    EXPECT_EQ(records[0].payload.index(), 9u);
    EXPECT_FALSE(std::get<EventEnable>(records[2].payload).active);
    EXPECT_EQ(std::get<EventText>(records[5].payload).text, std::string(5000, 'x') + "end");
}

TEST(CallbackQueue, EachProducerKeepsItsOrder) {
    drain_callbacks();
    constexpr uint32_t kEach = 2000;
    // A record carries its producer's number first and a running count second, which lets the
    // reader check the order within a producer however the two threads interleave.
    const auto produce = [](uint64_t producer) {
        for (uint32_t i = 0; i < kEach; i++) {
            queue_ui_callback({0x40100001}, Event{EventType::Update, std::monostate{}}, {producer, i});
        }
    };
    std::thread a(produce, 1);
    std::thread b(produce, 2);
    a.join();
    b.join();
    // Indexed by producer number, 1 or 2; slot 0 stays unused.
    uint32_t next[3] = {0, 0, 0};
    QueuedCallback record;
    // Both threads are joined by now, so an empty queue means the end and not a pause between
    // records.
    while (try_take_ui_callback(record)) {
        // Guards the index into next on the line below.
        ASSERT_TRUE(record.callback.first == 1 || record.callback.first == 2);
        EXPECT_EQ(record.callback.second, next[record.callback.first]++);
    }
    // Together with the running check in the loop, a final count of 2000 shows that no record was
    // lost or doubled.
    EXPECT_EQ(next[1], kEach);
    EXPECT_EQ(next[2], kEach);
}

} // namespace
} // namespace xlateui::test
