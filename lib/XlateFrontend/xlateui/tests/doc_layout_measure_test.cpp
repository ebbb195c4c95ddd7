// Measurements within a layout: nested flex containers measure each level
// once per width rather than again for every level above, and the cached
// answers give the same boxes.
#include <gtest/gtest.h>

#include "doc_support.h"

namespace xlateui::doc::test {
namespace {

TEST(DocLayoutMeasure, NestedFlexLevelsAreMeasuredOncePerWidth) {
    constexpr int kDepth = 14;
    for (const style::FlexDirection direction : {style::FlexDirection::Column, style::FlexDirection::Row}) {
        DocFixture f;
        Element* level = f.document;
        for (int i = 0; i < kDepth; i++) {
            level = f.Add(level, "level" + std::to_string(i));
            level->SetProperty(PropertyId::Display, Property::Keyword(style::Display::Flex));
            level->SetProperty(PropertyId::FlexDirection, Property::Keyword(direction));
            level->SetProperty(PropertyId::PaddingTop, Px(1));
        }
        Element* leaf = f.Add(level, "leaf");
        leaf->SetProperty(PropertyId::Width, Px(10));
        leaf->SetProperty(PropertyId::Height, Px(5));
        f.context.Update();

        // Each level is measured at most at two widths (its flex base, then
        // its resolved size); measured again per level above, it would be
        // 2^14 - 1.
        EXPECT_LE(f.document->GetMeasureCount(), 2u * kDepth) << static_cast<int>(direction);
        EXPECT_EQ(leaf->GetAbsoluteTop(), kDepth) << "one pixel of padding per level";
        EXPECT_EQ(f.document->GetElementById("level0")->GetOffsetHeight(), kDepth + 5);
        EXPECT_EQ(leaf->GetOffsetHeight(), 5);
    }
}

} // namespace
} // namespace xlateui::doc::test
