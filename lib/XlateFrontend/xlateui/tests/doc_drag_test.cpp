// Drag events: a press on a draggable element (or inside one) that moves
// past the threshold gives dragstart, drag per move and dragend with the
// pointer's position, and no click; below the threshold it stays a click.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "doc_paint_support.h"

namespace xlateui::doc::test {
namespace {

class Sequence final : public EventListener {
public:
    void ProcessEvent(Event& event) override {
        if (event.GetPhase() == EventPhase::Capture) {
            return;
        }
        static const char* const names[] = {"mousedown", "mouseup", "click", "dragstart", "drag", "dragend"};
        const EventId ids[] = {EventId::Mousedown, EventId::Mouseup, EventId::Click,
                               EventId::Dragstart, EventId::Drag,    EventId::Dragend};
        for (int i = 0; i < 6; i++) {
            if (event.GetId() == ids[i]) {
                text += (text.empty() ? "" : " ") + std::string(names[i]);
                if (event.GetId() != EventId::Mousedown && event.GetId() != EventId::Mouseup &&
                    event.GetId() != EventId::Click) {
                    text += "@" + std::to_string(static_cast<int>(event.GetParameter("mouse_x", -1.0f)));
                }
            }
        }
    }
    void Listen(Element* e) {
        for (EventId id : {EventId::Mousedown, EventId::Mouseup, EventId::Click, EventId::Dragstart, EventId::Drag,
                           EventId::Dragend}) {
            e->AddEventListener(id, this);
        }
    }
    std::string text;
};

struct DragScene {
    Sequence seen; // outlives the elements it listens to
    PaintScene scene;
    Element* row = nullptr;
    Element* label = nullptr;

    explicit DragScene(float ratio = 1, style::Drag drag = style::Drag::Drag) : scene(300, 100, ratio) {
        row = scene.Add(scene.document, "row", 0, 0, 200, 40);
        row->SetProperty(PropertyId::Drag, Property::Keyword(drag));
        label = scene.Add(row, "label", 10, 10, 40, 20);
        seen.Listen(row);
        scene.context.Update();
    }

    // Along y 35, below the label, unless pressed on the label (x 10 to 50).
    void Gesture(int from_x, const std::vector<int>& moves) {
        const int y = from_x >= 10 && from_x < 50 ? 15 : 35;
        scene.context.ProcessMouseMove(from_x, y, 0);
        scene.context.ProcessMouseButtonDown(0, 0);
        for (int x : moves) {
            scene.context.ProcessMouseMove(x, y, 0);
        }
        scene.context.ProcessMouseButtonUp(0, 0);
    }
};

TEST(DocDrag, PastTheThresholdADragAndNoClick) {
    const struct {
        float ratio;
        style::Drag drag;
        int from;
        std::vector<int> moves;
        std::string expected;
    } rows[] = {
        {1, style::Drag::Drag, 5, {25, 45}, "mousedown dragstart@25 drag@25 drag@45 mouseup dragend@45"},
        {1, style::Drag::Drag, 5, {7, 8}, "mousedown mouseup click"},
        // Pressed on the label inside the row: the row drags.
        {1, style::Drag::DragDrop, 20, {60}, "mousedown dragstart@60 drag@60 mouseup dragend@60"},
        {1, style::Drag::Clone, 20, {60}, "mousedown dragstart@60 drag@60 mouseup dragend@60"},
        // The threshold is in dp: 6 px at ratio 2 is under it.
        {2, style::Drag::Drag, 5, {11}, "mousedown mouseup click"},
        {2, style::Drag::Drag, 5, {13}, "mousedown dragstart@13 drag@13 mouseup dragend@13"},
        {1, style::Drag::None, 5, {45}, "mousedown mouseup click"},
        // Out of the window and back: the drag follows the pointer.
        {1, style::Drag::Drag, 5, {400, 30}, "mousedown dragstart@400 drag@400 drag@30 mouseup dragend@30"},
    };
    for (const auto& row : rows) {
        DragScene s(row.ratio, row.drag);
        s.Gesture(row.from, row.moves);
        EXPECT_EQ(s.seen.text, row.expected) << row.ratio << " " << static_cast<int>(row.drag);
        EXPECT_EQ(s.scene.context.GetDragElement(), nullptr);
    }
}

TEST(DocDrag, BlockStopsTheSearchAndARemovedElementEndsTheDrag) {
    DragScene s;
    s.label->SetProperty(PropertyId::Drag, Property::Keyword(style::Drag::Block));
    s.Gesture(20, {60});
    EXPECT_EQ(s.seen.text, "mousedown mouseup") << "no drag; released off the label, so no click";

    DragScene removed;
    removed.scene.context.ProcessMouseMove(5, 15, 0);
    removed.scene.context.ProcessMouseButtonDown(0, 0);
    removed.scene.context.ProcessMouseMove(50, 15, 0);
    ASSERT_EQ(removed.scene.context.GetDragElement(), removed.row);
    ElementPtr gone = removed.scene.document->RemoveChild(removed.row);
    EXPECT_EQ(removed.scene.context.GetDragElement(), nullptr);
    gone.reset();
    removed.scene.context.ProcessMouseMove(80, 15, 0);
    removed.scene.context.ProcessMouseButtonUp(0, 0);
}

} // namespace
} // namespace xlateui::doc::test
