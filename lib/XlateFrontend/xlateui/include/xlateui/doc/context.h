// A context: its documents in z-order, dimensions, dp ratio, the focus,
// hover and active elements, input, update and render. Single-threaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/glyph_atlas.h"
#include "xlateui/doc/image_store.h"
#include "xlateui/doc/input.h"
#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

class Context {
public:
    // Atlas pages a context keeps across frames.
    static constexpr int kMaxGlyphAtlasPages = 8;
    // How long a smooth scroll takes, and how far one wheel notch scrolls.
    static constexpr int64_t kSmoothScrollNanoseconds = 250'000'000;
    static constexpr float kWheelStepDp = 40;
    // How far the pressed pointer moves before a drag starts.
    static constexpr float kDragThresholdDp = 4;

    Context(std::string name, Vector2i dimensions, RenderInterfaceCompatibility* render_interface = nullptr);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const std::string& GetName() const { return name_; }

    // A new hidden document from the instancer of that tag; null when the
    // instancer does not make a document.
    ElementDocument* CreateDocument(std::string_view instancer_name = "body");
    void UnloadDocument(ElementDocument* document);
    // Back to front.
    int GetNumDocuments() const { return static_cast<int>(documents_.size()); }
    ElementDocument* GetDocument(int index) const;

    void SetDimensions(Vector2i dimensions);
    Vector2i GetDimensions() const { return dimensions_; }
    void SetDensityIndependentPixelRatio(float ratio);
    float GetDensityIndependentPixelRatio() const { return dp_ratio_; }
    // A new render interface starts a new glyph atlas without touching the
    // old interface (call ReleaseTextures first while it still lives).
    void SetRenderInterface(RenderInterfaceCompatibility* render_interface);
    // The glyphs text is drawn from, one texture per page. Its textures
    // live until ReleaseTextures: the render interface may be gone when the
    // context is destroyed, so the destructor leaves them.
    const GlyphAtlas& GetGlyphAtlas() const { return atlas_; }
    // The textures of img and svg elements, kept like the atlas's.
    ImageStore& GetImageStore() { return *images_; }
    const ImageStore& GetImageStore() const { return *images_; }
    void ReleaseTextures();

    // Nanoseconds of a steady clock. Smooth scrolls read it; the host's
    // steady clock until the owner passes one in (the toolkit passes the OS
    // layer's, which tests stand in for).
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock);

    // Steps smooth scrolls by the context's clock and lays out the
    // documents whose layout is stale.
    void Update();
    // Whether a smooth scroll is still under way.
    bool IsScrolling() const { return !scroll_animations_.empty(); }
    // Paints the shown documents, back to front.
    void Render();

    Element* GetFocusElement() const { return focus_; }
    Element* GetHoverElement() const { return hover_; }
    // The element being dragged, null between drags.
    Element* GetDragElement() const { return dragging_ ? drag_ : nullptr; }
    // The cursor name of the hovered element or its nearest ancestor with
    // one: "" for the arrow, "pointer" for the hand.
    std::string GetActiveCursor() const;
    // The topmost element under the point, null outside every document.
    Element* GetElementAtPoint(Vector2f point) const;

    // The debugger overlay: while visible, the hovered element's border box
    // is outlined and its tag and id path ("body > div#list") shown in the
    // bottom-left corner, over every document. The overlay's document is
    // null while hidden.
    void SetDebuggerVisible(bool visible);
    bool IsDebuggerVisible() const { return debugger_ != nullptr; }
    ElementDocument* GetDebuggerDocument() const { return debugger_.get(); }

    // Input. Each returns true when an element received the event.
    bool ProcessMouseMove(int x, int y, int key_modifier_state);
    bool ProcessMouseButtonDown(int button_index, int key_modifier_state);
    bool ProcessMouseButtonUp(int button_index, int key_modifier_state);
    bool ProcessMouseWheel(Vector2f delta, int key_modifier_state);
    bool ProcessMouseLeave();
    bool ProcessKeyDown(input::KeyIdentifier key, int key_modifier_state);
    bool ProcessKeyUp(input::KeyIdentifier key, int key_modifier_state);
    bool ProcessTextInput(std::string_view text);

private:
    friend class Element;
    friend class ElementDocument;

    bool SetFocus(Element* element, bool focus_visible);
    void OnElementDetach(Element* element);
    void NoteRaised(Element* element, bool raised);
    void ForgetRaised(const Element* subtree);
    void OnDocumentShown(ElementDocument* document, FocusFlag focus);
    void OnDocumentHidden(ElementDocument* document);
    void MoveDocument(ElementDocument* document, bool to_front);
    void DirtyAllLayouts();
    void UpdateHover();
    // After faces were loaded or released: new layouts, a new atlas.
    void CheckFonts();
    Dictionary MouseParameters(int button) const;
    // Smooth scrolls (scrolling.cpp): one per element, replaced by a newer one.
    void ScrollSmoothly(Element* element, Vector2f to);
    void CancelScroll(const Element* element);
    void StepScrollAnimations();
    // The wheel scrolls the nearest ancestor of the hovered element that
    // the user may scroll (auto or scroll) and that can still move that way.
    void ScrollByWheel(Element* from, Vector2f delta);
    // Drags (drag.cpp): a left press on an element whose drag property
    // allows it (or on a child of one) becomes a drag once the pointer has
    // moved kDragThresholdDp; a press that became a drag sends no click.
    void BeginDragPress(Element* target);
    // Scrollbars (scrollbars.cpp): a left press on a sliderbar drags it, one
    // on a slidertrack scrolls a page; true when the press was one of them.
    bool BeginSliderPress(Element* target);
    void UpdateSliderDrag();
    void UpdateDrag();
    bool EndDragPress();

    std::string name_;
    Vector2i dimensions_;
    float dp_ratio_ = 1;
    RenderInterfaceCompatibility* render_interface_;
    GlyphAtlas atlas_;
    std::unique_ptr<ImageStore> images_;
    std::unique_ptr<ElementDocument> debugger_;
    uint64_t font_generation_ = 0;
    std::vector<std::unique_ptr<ElementDocument>> documents_;
    Element* focus_ = nullptr;
    Element* hover_ = nullptr;
    Element* active_ = nullptr;
    std::vector<Element*> hover_chain_;
    std::vector<Element*> active_chain_;
    // Raised elements of the documents, hit first.
    std::vector<Element*> raised_;
    struct ScrollAnimation {
        Element* element;
        std::weak_ptr<bool> alive;
        Vector2f from;
        Vector2f to;
        int64_t start_ns;
    };
    std::vector<ScrollAnimation> scroll_animations_;
    Clock clock_;
    struct SliderDrag {
        Element* container;
        std::weak_ptr<bool> alive;
        int axis;
        float start_mouse;
        float start_offset;
    };
    std::optional<SliderDrag> slider_drag_;
    Element* drag_ = nullptr; // the draggable element pressed, then dragged
    bool dragging_ = false;
    Vector2i drag_start_;
    Vector2i mouse_position_{-1, -1};
    bool mouse_inside_ = false;
};

// The next element in tab order from `from` (backwards with forward
// false), wrapping around the document; null when it has none. Skips
// hidden subtrees and focus none; stops at tab-index auto.
Element* FindNextFocusable(Element* from, bool forward = true);

} // namespace xlateui::doc
