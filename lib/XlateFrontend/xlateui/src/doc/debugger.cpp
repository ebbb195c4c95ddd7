// The overlay's two boxes are absolutely placed elements styled inline, so
// no style sheet of the program can change them.
#include "debugger.h"

#include <vector>

#include "element_transform.h"
#include "xlateui/doc/markup.h"

namespace xlateui::doc {

namespace {

// Marks the hovered element with an outline around its box and a label showing its path in the
// tree. BuildDebuggerOverlay creates both parts once, hidden; UpdateDebuggerOverlay then finds
// them by id and moves, fills or hides them. It reads the hovered element's offset and box, so
// that element's layout has to be current before the call.
constexpr Colourb kOutline{255, 64, 200, 255};
constexpr Colourb kLabelBackground{0, 0, 0, 200};
constexpr float kOutlineWidth = 2;

Property Px(float v) {
    return Property(v, Unit::Px);
}

void Place(Element& e, float left, float top, float width, float height) {
    e.SetProperty(PropertyId::Left, Px(left));
    e.SetProperty(PropertyId::Top, Px(top));
    e.SetProperty(PropertyId::Width, Px(width));
    e.SetProperty(PropertyId::Height, Px(height));
}

} // namespace

// The walk collects the element and its ancestors from the inside out, and reading it in reverse
// puts the root first, as in "body > div#menu > button".
std::string GetElementPath(const Element& element) {
    std::vector<const Element*> chain;
    for (const Element* e = &element; e; e = e->GetParentNode()) {
        chain.push_back(e);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        path += (path.empty() ? "" : " > ") + (*it)->GetTagName();
        if (!(*it)->GetId().empty()) {
            path += "#" + (*it)->GetId();
        }
    }
    return path;
}

void BuildDebuggerOverlay(ElementDocument& overlay) {
    overlay.SetProperty(PropertyId::Width, Property(100, Unit::Percent));
    overlay.SetProperty(PropertyId::Height, Property(100, Unit::Percent));
    // GetElementAtPoint gives up on an element without pointer events before it looks at the
    // children, so this one setting covers the whole overlay.
    overlay.SetProperty(PropertyId::PointerEvents, Property::Keyword(style::PointerEvents::None));
    for (const char* id : {"debugger-outline", "debugger-path"}) {
        ElementPtr e = overlay.CreateElement("div");
        e->SetId(id);
        e->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
        // With border-box the width set later includes the border, so the outer edge of the
        // outline meets the edge of the hovered box and the line lies inside it.
        e->SetProperty(PropertyId::BoxSizing, Property::Keyword(style::BoxSizing::BorderBox));
        e->SetProperty(PropertyId::Display, Property::Keyword(style::Display::None));
        overlay.AppendChild(std::move(e));
    }
    Element* outline = overlay.GetElementById("debugger-outline");
    const PropertyId widths[4] = {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                  PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth};
    const PropertyId colours[4] = {PropertyId::BorderTopColor, PropertyId::BorderRightColor,
                                   PropertyId::BorderBottomColor, PropertyId::BorderLeftColor};
    for (int i = 0; i < 4; i++) {
        outline->SetProperty(widths[i], Px(kOutlineWidth));
        outline->SetProperty(colours[i], Property::Colour(kOutline));
    }
    Element* label = overlay.GetElementById("debugger-path");
    label->SetProperty(PropertyId::Left, Px(0));
    label->SetProperty(PropertyId::Bottom, Px(0));
    label->SetProperty(PropertyId::BackgroundColor, Property::Colour(kLabelBackground));
    label->SetProperty(PropertyId::Color, Property::Colour({255, 255, 255, 255}));
    label->SetProperty(PropertyId::WhiteSpace, Property::Keyword(style::WhiteSpace::Nowrap));
    for (PropertyId id : {PropertyId::PaddingLeft, PropertyId::PaddingRight}) {
        label->SetProperty(id, Px(4));
    }
    for (PropertyId id : {PropertyId::PaddingTop, PropertyId::PaddingBottom}) {
        label->SetProperty(id, Px(2));
    }
}

void UpdateDebuggerOverlay(ElementDocument& overlay, const Element* hovered, float dp_ratio) {
    Element* outline = overlay.GetElementById("debugger-outline");
    Element* label = overlay.GetElementById("debugger-path");
    // An overlay that lacks either part is left alone.
    if (!outline || !label) {
        return;
    }
    const Property shown = Property::Keyword(hovered ? style::Display::Block : style::Display::None);
    outline->SetProperty(PropertyId::Display, shown);
    label->SetProperty(PropertyId::Display, shown);
    if (!hovered) {
        return;
    }
    // The ancestors' transforms and the element's own, composed outside in.
    std::vector<const Element*> chain;
    for (const Element* e = hovered; e; e = e->GetParentNode()) {
        chain.push_back(e);
    }
    Matrix4f transform;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Matrix4f local = GetLocalTransform(**it, (*it)->GetAbsoluteOffset(BoxArea::Border), dp_ratio);
        // Ancestors stand on the left, so a point goes through the element's own transform first
        // and the root's last. Identity steps are left out, as they would change nothing.
        transform = IsIdentity(local) ? transform : Multiply(transform, local);
    }
    const Vector2f at = hovered->GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = hovered->GetBox().Size(BoxArea::Border);
    // The outline is an upright rectangle around the transformed box. A square of 100 turned by 45
    // degrees gets one about 141 wide and high.
    const Bounds box = TransformBounds(transform, {at.x, at.y, at.x + size.x, at.y + size.y});
    Place(*outline, box.left, box.top, box.right - box.left, box.bottom - box.top);
    // The path is set as markup, so its " > " separators and any special characters in ids have to
    // be escaped.
    const std::string text = EscapeMarkupText(GetElementPath(*hovered));
    // The content is replaced only when the path changed, so a resting pointer does not rebuild
    // the label each frame.
    if (label->GetInnerRML() != text) {
        label->SetInnerRML(text);
    }
}

} // namespace xlateui::doc
