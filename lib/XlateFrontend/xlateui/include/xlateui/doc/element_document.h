// A document: the root element of one tree in a context, shown or hidden,
// kept in the context's z-order, with its layout state and source folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "xlateui/doc/element.h"
#include "xlateui/doc/style_sheet.h"

namespace xlateui::doc {

enum class ModalFlag { None, Modal };
// Auto focuses the first element carrying "autofocus", else the document.
enum class FocusFlag { None, Document, Keep, Auto };

struct DocumentHeader {
    std::string source; // folder that relative "src" paths resolve against
};

class ElementDocument : public Element {
public:
    explicit ElementDocument(std::string tag = "body");
    ~ElementDocument() override;

    void Show(ModalFlag modal = ModalFlag::None, FocusFlag focus = FocusFlag::Auto);
    void Hide();
    bool IsVisible() const override;
    bool IsModal() const { return modal_; }
    void PullToFront();
    void PushToBack();

    ElementPtr CreateElement(std::string_view tag);
    ElementPtr CreateTextNode(std::string text);

    void ProcessHeader(const DocumentHeader& header);
    const std::string& GetSourceURL() const { return source_; }
    // A relative path joined to the header's source folder; others unchanged.
    std::string ResolveSourcePath(std::string_view src) const;

    // The rules the document's elements are styled with; null: none.
    // Setting a container re-cascades the whole document.
    const StyleSheetContainerPtr& GetStyleSheetContainer() const { return style_sheet_; }
    void SetStyleSheetContainer(StyleSheetContainerPtr container);
    // Re-cascades the subtrees whose classes, attributes or pseudo-classes
    // changed; layout goes stale only when a layout property changed.
    void UpdateStyle();
    // Elements cascaded since the document was made.
    uint64_t GetRestyleCount() const { return restyle_count_; }

    // Updates the style, then lays the document out when something that
    // affects layout changed.
    void UpdateLayout();
    bool IsLayoutDirty() const { return layout_dirty_; }
    uint64_t GetLayoutCount() const { return layout_count_; }
    // Elements measured (laid out to learn their height at a width) by the
    // layouts so far; within one layout each element and width counts once.
    uint64_t GetMeasureCount() const { return measure_count_; }

private:
    friend class Element;
    friend class Context;
    friend class StyleEngine;

    Context* context_ = nullptr;
    std::string source_;
    bool shown_ = false;
    bool modal_ = false;
    bool layout_dirty_ = true;
    uint64_t layout_count_ = 0;
    uint64_t measure_count_ = 0;
    uint64_t restyle_count_ = 0;
    StyleSheetContainerPtr style_sheet_;
};

// Element instancers by lower-case tag; one registry per process, used on
// the UI thread only. Tags without an instancer make plain elements.
using ElementInstancer = std::function<ElementPtr(std::string_view tag)>;
void RegisterElementInstancer(std::string_view tag, ElementInstancer instancer);
ElementPtr InstanceElement(std::string_view tag);

// Listeners of event attributes ("onclick" and the other "on" + event name):
// an element whose such attribute is set to a text asks the registered
// instancer, and a listener it returns listens for that event. The instancer
// owns its listeners and outlives every element they are attached to.
class EventListenerInstancer {
public:
    virtual ~EventListenerInstancer() = default;
    virtual EventListener* InstanceEventListener(const std::string& value, Element* element) = 0;
};
// Null removes it; one per process, UI thread only.
void RegisterEventListenerInstancer(EventListenerInstancer* instancer);
EventListenerInstancer* GetEventListenerInstancer();

} // namespace xlateui::doc
