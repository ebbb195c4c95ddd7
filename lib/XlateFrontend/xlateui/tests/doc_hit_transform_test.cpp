// Hit tests through transforms: an element is hit where it is drawn, with
// its ancestors' transforms, and a flattened one is not hit at all.
#include <memory>

#include <gtest/gtest.h>

#include "doc_paint_support.h"

namespace xlateui::doc::test {
namespace {

Property Transformed(std::vector<TransformPrimitive> primitives) {
    auto transform = std::make_shared<Transform>();
    transform->primitives = std::move(primitives);
    return Property::TransformValue(std::move(transform));
}

TEST(DocHitTransform, ElementsAreHitWhereTheyAreDrawn) {
    const TransformPrimitive rotate{TransformType::Rotate2D, {90, 0}};
    const TransformPrimitive shift{TransformType::Translate2D, {50, 0}, Unit::Px};
    const TransformPrimitive flatten{TransformType::Scale2D, {0, 1}};
    const struct {
        const char* name;
        std::vector<TransformPrimitive> box;
        Vector2f point;
        const char* expected; // the id hit, "" for the document
    } rows[] = {
        // The 40 x 20 box at (20, 20) turned about its centre (40, 30)
        // stands 20 x 40 from (30, 10).
        {"rotated, inside the turned box", {rotate}, {35, 12}, "box"},
        {"rotated, inside the untransformed box only", {rotate}, {22, 25}, ""},
        {"translated", {shift}, {100, 25}, "box"},
        {"translated, where it was", {shift}, {30, 30}, ""},
        {"translated child moves along", {shift}, {85, 35}, "child"},
        {"flattened", {flatten}, {40, 30}, ""},
        {"none", {}, {22, 25}, "box"},
    };
    for (const auto& row : rows) {
        PaintScene s(160, 80);
        Element* box = s.Add(s.document, "box", 20, 20, 40, 20);
        s.Add(box, "child", 10, 10, 10, 10);
        if (!row.box.empty()) {
            box->SetProperty(PropertyId::Transform, Transformed(row.box));
        }
        s.context.Update();
        const Element* hit = s.context.GetElementAtPoint(row.point);
        ASSERT_NE(hit, nullptr) << row.name;
        EXPECT_EQ(hit->GetId(), row.expected) << row.name;
    }

    // A transformed ancestor carries its children with it: the pointer
    // hovers the child where it is drawn.
    PaintScene s(160, 80);
    Element* box = s.Add(s.document, "box", 20, 20, 40, 20);
    Element* child = s.Add(box, "child", 0, 0, 10, 10);
    box->SetProperty(PropertyId::Transform, Transformed({shift}));
    s.context.ProcessMouseMove(75, 25, 0);
    EXPECT_EQ(s.context.GetHoverElement(), child);
}

} // namespace
} // namespace xlateui::doc::test
