// One node of a document: tag, tree, properties, attributes, pseudo-classes,
// listeners and the box that layout gives it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/doc/event.h"
#include "xlateui/doc/property.h"
#include "xlateui/doc/types.h"

namespace xlateui::doc {

class Context;
class ElementDocument;
class Element;
using ElementPtr = std::unique_ptr<Element>;

enum class BoxArea { Margin, Border, Padding, Content };

// Where ScrollIntoView puts the element in each scrolling ancestor's view:
// Nearest moves it only as far as needed to show it whole (its start edge
// when it is larger than the view).
enum class ScrollAlignment { Start, Center, End, Nearest };
// Smooth animates from the current offset over kSmoothScrollNanoseconds of
// the context's clock, stepped by Context::Update.
enum class ScrollBehavior { Instant, Smooth };
struct ScrollIntoViewOptions {
    ScrollAlignment vertical = ScrollAlignment::Start;
    ScrollAlignment horizontal = ScrollAlignment::Nearest;
    ScrollBehavior behavior = ScrollBehavior::Instant;
};
enum class BoxEdge { Top, Right, Bottom, Left };

struct Box {
    Vector2f content;
    float margin[4] = {0, 0, 0, 0}; // indexed by BoxEdge
    float border[4] = {0, 0, 0, 0};
    float padding[4] = {0, 0, 0, 0};

    float Edge(BoxArea area, BoxEdge edge) const;
    // Distance from the border box's top-left corner to the area's corner.
    Vector2f Position(BoxArea area) const;
    Vector2f Size(BoxArea area) const;
};

// Values the layer resolves for an element from its inline properties,
// the style sheets' rules, its parent (inherited properties) and the
// defaults. Lengths are context pixels: dp times the context's ratio.
struct ComputedValues {
    style::Display display = style::Display::Inline;
    style::Position position = style::Position::Static;
    style::BoxSizing box_sizing = style::BoxSizing::ContentBox;
    style::Focus focus = style::Focus::Auto;
    style::TabIndex tab_index = style::TabIndex::None;
    style::PointerEvents pointer_events = style::PointerEvents::Auto;
    style::Overflow overflow_x = style::Overflow::Visible;
    style::Overflow overflow_y = style::Overflow::Visible;
    float opacity = 1;
    Colourb background_color{0, 0, 0, 0};
    Colourb border_color[4] = {{0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}};
    Colourb color{255, 255, 255, 255};
    Colourb image_color{255, 255, 255, 255}; // multiplies img and svg pictures
    std::string cursor;                      // "" shows the arrow
    std::string font_family;
    float font_size = 12;      // percentages of the parent's font size
    float line_height = 14.4f; // plain numbers times the font size
    float letter_spacing = 0;
    int font_weight = style::kFontWeightNormal;
    style::FontStyle font_style = style::FontStyle::Normal;
    style::TextAlign text_align = style::TextAlign::Left;
    style::WhiteSpace white_space = style::WhiteSpace::Normal;
    style::TextTransform text_transform = style::TextTransform::None;
};

class Element {
public:
    explicit Element(std::string tag);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    const std::string& GetTagName() const { return tag_; }
    const std::string& GetId() const { return id_; }
    void SetId(const std::string& id) { SetAttribute("id", id); }

    // Tree. AppendChild takes ownership and returns the child; RemoveChild
    // hands it back (null when it is not a child of this element).
    Element* GetParentNode() const { return parent_; }
    int GetNumChildren() const { return static_cast<int>(children_.size()); }
    Element* GetChild(int index) const;
    Element* GetFirstChild() const { return GetChild(0); }
    Element* GetLastChild() const { return GetChild(GetNumChildren() - 1); }
    Element* GetNextSibling() const;
    Element* GetPreviousSibling() const;
    Element* AppendChild(ElementPtr child);
    Element* InsertBefore(ElementPtr child, Element* adjacent);
    ElementPtr RemoveChild(Element* child);
    bool Contains(const Element* element) const; // self or a descendant
    Element* GetElementById(std::string_view id);
    ElementDocument* GetOwnerDocument() const { return owner_document_; }
    Context* GetContext() const;
    // A raised element (an open drop-down list) is painted after the rest of
    // its document and hit before it, under its ancestors' opacity,
    // transforms and clips. It is known to the context it is raised in.
    void SetRaised(bool raised);
    bool IsRaised() const { return raised_; }

    // Inline properties: above every style-sheet rule.
    void SetProperty(PropertyId id, const Property& property);
    void RemoveProperty(PropertyId id);
    const Property* GetLocalProperty(PropertyId id) const;
    const std::map<PropertyId, Property>& GetLocalProperties() const { return properties_; }
    // The property in force: inline, else the winning sheet rule's, else
    // (inherited properties) the parent's; null leaves the default.
    const Property* GetProperty(PropertyId id) const;
    // The properties the sheet rules gave this element at the last cascade.
    const std::map<PropertyId, Property>& GetStyleSheetProperties() const { return sheet_properties_; }
    ComputedValues GetComputedValues() const;

    // Classes, kept in the "class" attribute (names separated by spaces).
    void SetClass(std::string_view name, bool set);
    bool IsClassSet(std::string_view name) const;
    void SetClassNames(const std::string& names) { SetAttribute("class", names); }
    std::string GetClassNames() const { return GetAttribute("class", std::string()); }

    // Attributes hold strings or booleans; "id" also sets the id.
    void SetAttribute(const std::string& name, const std::string& value);
    void SetAttribute(const std::string& name, const char* value) { SetAttribute(name, std::string(value)); }
    void SetAttribute(const std::string& name, bool value);
    // Several attributes as one change: OnAttributeChange hears them together.
    void SetAttributes(const std::vector<std::pair<std::string, Variant>>& attributes);
    const Variant* GetAttribute(std::string_view name) const;
    std::string GetAttribute(std::string_view name, const std::string& default_value) const;
    bool HasAttribute(std::string_view name) const { return GetAttribute(name) != nullptr; }
    void RemoveAttribute(std::string_view name);
    const std::map<std::string, Variant, std::less<>>& GetAttributes() const { return attributes_; }

    void SetPseudoClass(std::string_view name, bool set);
    bool IsPseudoClassSet(std::string_view name) const;

    // The element's own visibility: display other than none (a document:
    // shown). Ancestors are not consulted.
    virtual bool IsVisible() const;

    // Focus moves to this element when its computed focus is auto and it is
    // visible; focus_visible also sets the "focus-visible" pseudo-class.
    bool Focus(bool focus_visible = true);
    // When this element has the focus, it goes to the owner document.
    void Blur();
    // A click event on this element, as a pointer click would send.
    void Click();

    void AddEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    void RemoveEventListener(EventId id, EventListener* listener, bool in_capture_phase = false);
    // Sends an event through capture, target and bubble phases; false when
    // a listener stopped it.
    bool DispatchEvent(EventId id, const Dictionary& parameters = {});

    // Replaces the children with parsed markup (see markup.h).
    void SetInnerRML(std::string_view markup);
    std::string GetInnerRML() const;

    // Geometry, in context pixels, valid after the owner document's layout.
    const Box& GetBox() const { return box_; }
    Vector2f GetAbsoluteOffset(BoxArea area = BoxArea::Content) const;
    float GetAbsoluteLeft() const { return GetAbsoluteOffset(BoxArea::Border).x; }
    float GetAbsoluteTop() const { return GetAbsoluteOffset(BoxArea::Border).y; }
    // The border box relative to the offset parent's padding box.
    Element* GetOffsetParent() const { return offset_parent_; }
    float GetOffsetLeft() const;
    float GetOffsetTop() const;
    float GetOffsetWidth() const { return box_.Size(BoxArea::Border).x; }
    float GetOffsetHeight() const { return box_.Size(BoxArea::Border).y; }
    float GetClientLeft() const { return box_.border[3]; }
    float GetClientTop() const { return box_.border[0]; }
    float GetClientWidth() const { return box_.Size(BoxArea::Padding).x; }
    float GetClientHeight() const { return box_.Size(BoxArea::Padding).y; }
    // Scrolling. An element whose overflow on an axis is not visible keeps
    // an offset there, from 0 to its scroll size less its client size as
    // last laid out (an offset set before a layout is held to that layout);
    // its descendants are placed, painted and hit that far up or left.
    float GetScrollLeft() const { return scroll_.x; }
    float GetScrollTop() const { return scroll_.y; }
    void SetScrollLeft(float offset);
    void SetScrollTop(float offset);
    // The padding box grown to every shown child's margin box (and the
    // padding beyond it): what scrolling can bring into view.
    float GetScrollWidth() const;
    float GetScrollHeight() const;
    // Scrolls every ancestor whose overflow is not visible so that this
    // element's border box shows (lays the document out first).
    void ScrollIntoView(const ScrollIntoViewOptions& options);
    void ScrollIntoView(bool align_with_top = true);
    // The generated scrollbar of an axis (0 horizontal, 1 vertical), shown
    // over the right or bottom edge of the padding box for overflow scroll,
    // and for auto while the content overflows: a "scrollbarhorizontal" or
    // "scrollbarvertical" element holding "sliderarrowdec", "slidertrack",
    // "sliderbar" and "sliderarrowinc", styled by the sheets; null without.
    // It is not among the children, and it does not scroll.
    Element* GetScrollbar(int axis) const;

protected:
    // Told after attributes were set, changed or removed, with their names in
    // the order of the change (an unchanged value is not reported).
    virtual void OnAttributeChange(const std::vector<std::string>& changed_attributes);
    // Told after a child was inserted (a control may move it into a part of
    // its own).
    virtual void OnChildAdd(Element* child) { (void)child; }
    // Told before each layout of the owner document, parents before
    // children (a control refreshes what it copies from its children).
    virtual void OnLayout() {}
    // Marks the owner document's layout stale.
    void DirtyLayout();
    // Marks this element and its subtree for a new cascade.
    void DirtyStyle();

private:
    friend class ElementDocument;
    friend class Context;
    friend class LayoutEngine;
    friend class EventDispatcher;
    friend class StyleEngine;

    struct ListenerEntry {
        EventId id;
        EventListener* listener;
        bool in_capture_phase;
    };

    void SetOwnerDocument(ElementDocument* document);
    void DetachFromContext();
    void ParseClasses();
    // Stores one attribute; false when it already held that value.
    bool StoreAttribute(const std::string& name, Variant value);
    // Inline, else sheet; no inheritance.
    const Property* GetOwnProperty(PropertyId id) const;
    // Holds this subtree's scroll offsets to the layout just made.
    void ClampScroll();
    // Scrollbars (scrollbars.cpp): made or removed for this subtree after a
    // layout, then placed (again after each scroll) from their styles.
    void SyncScrollbars();
    void PlaceScrollbarsInSubtree();
    void PlaceScrollbars();
    Vector2f ScrollExtent() const;

    std::string tag_;
    std::string id_;
    Element* parent_ = nullptr;
    ElementDocument* owner_document_ = nullptr;
    std::vector<ElementPtr> children_;
    std::map<PropertyId, Property> properties_;
    std::map<std::string, Variant, std::less<>> attributes_;
    std::set<std::string, std::less<>> pseudo_classes_;
    std::vector<std::string> classes_;
    std::map<PropertyId, Property> sheet_properties_;
    bool style_dirty_ = true;       // this subtree needs a new cascade
    bool style_child_dirty_ = true; // some descendant's subtree does
    std::vector<ListenerEntry> listeners_;
    // Cleared by the destructor so that a dispatch in progress can tell.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    Box box_;
    Element* offset_parent_ = nullptr;
    Vector2f relative_offset_;   // border box relative to the offset parent's border box
    Vector2f absolute_position_; // border box, context pixels, not scrolled
    Vector2f scroll_;
    ElementPtr scrollbars_[2];
    bool generated_ = false; // a scrollbar: its container's scroll does not move it
    bool raised_ = false;
};

// One glyph of laid-out text: the face that draws it and its pen on the
// baseline, relative to the text element's border box.
struct PlacedGlyph {
    int face = 0;
    uint32_t glyph = 0;
    char32_t code_point = 0; // the first code point of its cluster
    Vector2f pen;
};

// A run of text inside an element (tag "#text"). Layout breaks it into
// lines; its box bounds the line pieces it holds.
class ElementText : public Element {
public:
    explicit ElementText(std::string text) : Element("#text"), text_(std::move(text)) {}
    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    // The glyphs of the last layout, in line order.
    const std::vector<PlacedGlyph>& GetGlyphs() const { return glyphs_; }

private:
    friend class LayoutEngine;

    std::string text_;
    std::vector<PlacedGlyph> glyphs_;
};

} // namespace xlateui::doc
