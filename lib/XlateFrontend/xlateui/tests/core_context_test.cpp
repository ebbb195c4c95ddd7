// UI contexts: handles and slot reuse, the update and text queues, the
// loose-element list at shut-down, and every reachable context error ending
// the process with its message and status 1.
#include <stdexcept>

#include <gmock/gmock.h>

#include "core_support.h"
#include "xlateui/slot_map.h"

namespace xlateui::test {
namespace {

using testing::HasSubstr;

// A handle holds the slot index in its low bits and the version from bit 20 up, so version 1 of
// slot 0 is 0x00100000. The label takes slot 1 and also carries 0x40000000, giving 0x40100001,
// which is the decimal 1074790401 in its id.
TEST_F(CoreTest, HandlesFollowTheSlotLayout) {
    const ContextId context = create_context();
    EXPECT_EQ(context.value, 0x00100000u);
    EXPECT_EQ(context.get_root_element()->get_resource_id().value, 0x00100000u);
    context.open();
    Label* label = context.create_element<Label>(context.get_root_element());
    EXPECT_EQ(label->get_resource_id().value, 0x40100001u);
    EXPECT_EQ(label->get_id(), "Label-1074790401");
    EXPECT_EQ(label->get_base()->GetId(), "Label-1074790401");
    context.close();
    EXPECT_FALSE(ContextId::null().captures_input());
    EXPECT_TRUE(context.captures_input());
    EXPECT_TRUE(context.captures_mouse());
    EXPECT_EQ(find_context_for_document(context.get_rml_document()), context);
    EXPECT_EQ(find_context_for_document(nullptr), ContextId::null());
}

// A freed slot is reused only once 65 keys are free, so a stale handle does not soon meet a new
// element in its old slot.
TEST_F(CoreTest, FreedSlotsComeBackOnlyAfterSixtyFiveFrees) {
    const ContextId context = create_context();
    context.open();
    Document* root = context.get_root_element();
    Label* first = context.create_element<Label>(root);
    const uint32_t first_index = slot_key::index_of(first->get_resource_id().value);
    EXPECT_TRUE(root->remove_child(first->get_resource_id(), true));
    // The next element takes a new slot, not the freed one.
    Label* second = context.create_element<Label>(root);
    // The root holds slot 0 and the freed label had slot 1, so the new label gets slot 2.
    EXPECT_EQ(slot_key::index_of(second->get_resource_id().value), 2u);
    std::vector<Label*> more;
    for (int i = 0; i < 64; i++) {
        more.push_back(context.create_element<Label>(root));
    }
    // With the first label's slot this makes 1 + 63 = 64 free keys, one short of reuse.
    for (int i = 0; i < 63; i++) {
        root->remove_child(more[i]->get_resource_id(), true);
    }
    // 64 keys free: still no reuse.
    Label* grown = context.create_element<Label>(root);
    EXPECT_NE(slot_key::index_of(grown->get_resource_id().value), first_index);
    root->remove_child(more[63]->get_resource_id(), true);
    // 65 free: the oldest freed slot comes back with version 2.
    Label* reused = context.create_element<Label>(root);
    EXPECT_EQ(slot_key::index_of(reused->get_resource_id().value), first_index);
    EXPECT_EQ(slot_key::version_of(reused->get_resource_id().value), 2u);
    context.close();
}

// Inserting and erasing 65 values brings the free count to exactly the number at which reuse
// starts.
TEST(SlotMap, AVersionPastTheHandleRangeRetiresTheSlot) {
    SlotMap<int> map;
    std::vector<uint32_t> keys;
    for (int i = 0; i < 65; i++) {
        keys.push_back(map.insert(i));
    }
    for (const uint32_t k : keys) {
        ASSERT_TRUE(map.erase(k));
    }
    // Each insert now takes the oldest free key and each erase returns it one
    // version on, until the slots run out of versions a handle can carry.
    uint32_t last_of_slot0 = 0;
    // Each round takes one key (65 to 64) and returns it (back to 65), so all 65 slots go round in
    // turn. The loop ends when an erase returns nothing: slot 0, first in the queue, is the first
    // to be erased at version 1023.
    while (map.free_count() > 64) {
        const uint32_t k = map.insert(7);
        ASSERT_TRUE(map.valid(k));
        if (slot_key::index_of(k) == 0) {
            // Version 1 was spent by the first insert, so slot 0 comes back at 2 and then rises by
            // one each time; zero in last_of_slot0 means not seen yet.
            EXPECT_EQ(slot_key::version_of(k), last_of_slot0 == 0 ? 2u : last_of_slot0 + 1);
            last_of_slot0 = slot_key::version_of(k);
        }
        ASSERT_TRUE(map.erase(k));
    }
    EXPECT_EQ(last_of_slot0, 1023u);
    // No version may revive the retired slot, including 0 and the last one it carried.
    for (uint32_t version = 0; version <= slot_key::kVersionMask; version++) {
        EXPECT_FALSE(map.valid(slot_key::make(0, version))) << version;
    }
    // With the slot retired the map grows instead.
    EXPECT_EQ(slot_key::index_of(map.insert(1)), 65u);
}

// The removed label still has a text and an update queued when the queues are processed; both must
// be dropped without touching it, while the other label's text arrives.
TEST_F(CoreTest, UpdatesAndTextsOfDestroyedElementsAreDropped) {
    const ContextId context = create_context();
    context.open();
    Document* root = context.get_root_element();
    Label* kept = context.create_element<Label>(root);
    Label* gone = context.create_element<Label>(root);
    kept->set_text("kept");
    gone->set_text("gone");
    gone->queue_update();
    root->remove_child(gone->get_resource_id(), true);
    context.process_updates();
    EXPECT_EQ(kept->get_base()->GetInnerRML(), "kept");
    // Only the kept label is left under the root.
    EXPECT_EQ(root->get_base()->GetNumChildren(), 1);
    // The last queued text wins.
    kept->set_text("one");
    kept->set_text("two");
    context.process_updates();
    EXPECT_EQ(kept->get_base()->GetInnerRML(), "two");
    context.close();
}

// Creation already queues an update, and the two further requests merge with it, so the probe sees
// one event and not three.
TEST_F(CoreTest, EveryNewElementGetsOneUpdate) {
    const ContextId context = create_context();
    context.open();
    Probe* probe = context.create_element<Probe>(context.get_root_element(), 0u);
    probe->queue_update();
    probe->queue_update();
    context.process_updates();
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0].type, EventType::Update);
    EXPECT_EQ(probe->seen[0].payload.index(), 9u);
    // Nothing was queued since the last pass, so the count stays at one.
    context.process_updates();
    EXPECT_EQ(probe->seen.size(), 1u);
    context.close();
}

// An element created under a shim goes to the loose list; one destroyed
// before shut-down must leave it.
TEST_F(CoreTest, ShutDownAfterALooseElementWasDestroyedIsClean) {
    const ContextId context = create_context();
    context.open();
    Label* holder = context.create_element<Label>(context.get_root_element(), false);
    Label* inner = context.create_element<Label>(holder);
    inner->get_base()->SetAttribute("class", std::string("part"));
    {
        // A temporary Element around an existing library element; what is created under it goes to
        // the loose list.
        Element part = holder->get_child_by_tag("div");
        Label* loose = context.create_element<Label>(&part);
        Label* kept = context.create_element<Label>(&part);
        (void)kept;
        // One loose element goes now and the other stays, so shut-down meets a list that has both
        // lost an entry and still holds one.
        context.destroy_element(loose);
    }
    // A tag without a match throws instead of giving back an empty element.
    EXPECT_THROW(holder->get_child_by_tag("select"), std::runtime_error);
    context.close();
    // The real check, though it has no assertion: a leftover entry for the destroyed label would
    // be followed here.
    destroy_all_contexts();
}

// A text element's children go with its text but their Elements stay until
// it goes; nothing may reach their dead library elements.
TEST_F(CoreTest, ChildrenOfATextElementOutliveTheirLibraryElements) {
    const ContextId context = create_context();
    context.open();
    Label* text = context.create_element<Label>(context.get_root_element(), true);
    Label* inside = context.create_element<Label>(text);
    // A text element does not list the child, although the child was created under it.
    EXPECT_TRUE(text->get_children().empty());
    text->set_text("replaces the child");
    context.process_updates();
    // Replacing the text removed the child's library element, and the Element now reports null for
    // it.
    EXPECT_EQ(inside->get_base(), nullptr);
    // Has to be harmless on an Element without a library element; the test passes by getting
    // through it.
    inside->set_width(10, Unit::Px);
    context.get_root_element()->clear_children();
    context.close();
}

// Its base is fully built before the throw, so unwinding has to undo a finished Element, and the
// slot was already taken to supply the id.
class Throwing : public Element {
public:
    Throwing(ResourceId id, Element* parent) : Element(id, parent, 0, "div", false) {
        throw std::runtime_error("refused");
    }
};

TEST_F(CoreTest, AConstructorThatThrowsLeavesNoEmptySlot) {
    const ContextId context = shown_context();
    context.open();
    Probe* button = context.create_element<Probe>(context.get_root_element(), 0u);
    button->enable_focus();
    EXPECT_THROW(context.create_element<Throwing>(context.get_root_element()), std::runtime_error);
    // Layout and focus run after the failed creation to show that the context still works and that
    // the earlier button can take the focus.
    layout();
    button->focus();
    EXPECT_EQ(context.get_focused_element(), button);
    context.close();
}

// Pairs an error code with the calls that provoke it. The misuse is a plain function pointer, so
// its lambdas capture nothing and use the two globals below.
struct ErrorRow {
    unsigned code;
    void (*misuse)();
};

// Assigned inside the child process of each death test, so every row starts with two new, closed
// contexts.
ContextId g_context;
ContextId g_other;

// Codes 4 and 12 have no row. Several neighbours are pairs: first the call with no context open,
// then the same call while the wrong one is open, as in 2 and 3, 6 and 7, 10 and 11, 14 and 15.
const ErrorRow kErrorRows[] = {
    {0,
     [] {
         g_context.open();
         g_other.open();
     }},
    {1, [] { ContextId{0x00500000}.open(); }},
    {2, [] { g_context.close(); }},
    {3,
     [] {
         g_context.open();
         g_other.close();
     }},
    {5, [] { get_current_context_id(); }},
    {6, [] { g_context.create_resource_id(true); }},
    {7,
     [] {
         g_context.open();
         g_other.create_resource_id(true);
     }},
    {8, [] { g_context.queue_element_update({0x40100001}); }},
    {9,
     [] {
         // The context is open and the handle well formed, but slot 9 was never given out.
         g_context.open();
         g_context.queue_element_update({0x40100009});
     }},
    {10,
     [] {
         g_context.open();
         Label* l = g_context.create_element<Label>(g_context.get_root_element());
         // Closed again before the queueing, so that the missing open context is the only mistake.
         g_context.close();
         g_context.queue_set_text(*l, "x");
     }},
    {11,
     [] {
         g_context.open();
         Label* l = g_context.create_element<Label>(g_context.get_root_element());
         g_context.close();
         g_other.open();
         g_context.queue_set_text(*l, "x");
     }},
    {13,
     [] {
         // Slot 1 with version 7, a handle this context never issued.
         g_context.open();
         g_context.add_resource({0x40700001}, nullptr);
     }},
    {14, [] { g_context.destroy_resource({0x40100001}); }},
    {15,
     [] {
         g_context.open();
         g_other.destroy_resource({0x40100001});
     }},
    {16,
     [] {
         // The first destroy is valid; the second uses the handle that it has just made stale.
         g_context.open();
         Label* l = g_context.create_element<Label>(g_context.get_root_element());
         const ResourceId id = l->get_resource_id();
         g_context.destroy_resource(id);
         g_context.destroy_resource(id);
     }},
    {17, [] { ContextId::null().get_root_element(); }},
    {18, [] { ContextId::null().get_autofocus_element(); }},
    {19, [] { ContextId::null().set_autofocus_element(nullptr); }},
    {20, [] { g_context.process_updates(); }},
};

using CoreDeathTest = CoreTest;

TEST_F(CoreDeathTest, EachContextErrorEndsTheProcessWithItsMessage) {
    // Each child starts the test program afresh instead of continuing from a fork, so state from
    // earlier rows cannot leak in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ErrorRow& row : kErrorRows) {
        // The expected output is a regular expression, hence the escaped brackets and full stops:
        // the message first, then the exit line, with anything between them.
        const std::string expected = std::string("\\[ERROR\\] Fatal error in mod - ") + context_error_text(row.code) +
                                     "\\.\n(.|\n)*Exiting with exit status '1'\\. Function context_error";
        // EXPECT_EXIT matches standard error only, so the child redirects standard output before
        // the misuse.
        EXPECT_EXIT(
            {
                g_context = create_context();
                g_other = create_context();
                stdout_to_stderr();
                row.misuse();
            },
            testing::ExitedWithCode(1), expected)
            << "code " << row.code;
    }
}

// An empty name makes get_program_name throw, as ProgramIdentity shows; the error path must still
// print its message and exit with status 1.
TEST_F(CoreDeathTest, WithoutAProgramNameTheErrorStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            program_config::set_program_name("");
            stdout_to_stderr();
            ContextId::null().get_root_element();
        },
        testing::ExitedWithCode(1),
        "\\[ERROR\\] Fatal error in mod - Attempted to get the document of an invalid UI "
        "context\\.\n(.|\n)*Exiting with exit status '1'");
}

// Code 20 is the last with a text of its own, and 21 is the first past the table.
TEST_F(CoreTest, ErrorTextsBeyondTheTableAreUnknown) {
    EXPECT_STREQ(context_error_text(20), "Internal error in UI context");
    EXPECT_STREQ(context_error_text(21), "Unknown UI context error");
}

TEST_F(CoreTest, ProgramIdentity) {
    EXPECT_EQ(get_asset_path("xlate.rcss"), std::filesystem::path("assets") / "xlate.rcss");
    // An empty string counts as unset, so both getters must throw.
    program_config::set_program_name("");
    program_config::set_program_id("");
    try {
        program_config::get_program_name();
        ADD_FAILURE() << "no error for an unset name";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Program name has not been set. Run xlateui::programconfig::set_program_name(...) first.");
    }
    try {
        program_config::get_program_id();
        ADD_FAILURE() << "no error for an unset id";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Program ID has not been set. Run xlateui::programconfig::set_program_id(...) first.");
    }
    // Without a name show_error still prints the line and titles its box "Error"; once a name is
    // set, that becomes the title.
    testing::internal::CaptureStdout();
    show_error("no name yet");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] no name yet\n");
    program_config::set_program_name("Core Test");
    show_error("named");
    EXPECT_THAT(boxes, testing::ElementsAre("Error: no name yet", "Core Test: named"));
}

} // namespace
} // namespace xlateui::test
