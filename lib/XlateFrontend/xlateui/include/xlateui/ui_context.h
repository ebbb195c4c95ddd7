// UI contexts and the 32-bit handles of their resources. A context is one
// document of the library context with its root Document and the elements
// created for it; code that creates, changes or destroys UI objects opens
// the context on its own thread first. Misuse ends the process through
// context_error. Opening takes the context's record mutex, after the
// UI-state lock and before the context table's (order in ui_state.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace xlateui {

namespace doc {
class Context;
class ElementDocument;
} // namespace doc

class Style;
class Element;
class Document;

// Bits 0-19 slot index, 20-29 version, 30-31 tag (01 for elements).
struct ResourceId {
    uint32_t value = 0xFFFFFFFF;

    static constexpr uint32_t kElementTag = 0x40000000;
    static constexpr ResourceId null() { return {0xFFFFFFFF}; }
    constexpr bool is_element() const { return (value & 0xC0000000) == kElementTag; }
    friend constexpr bool operator==(ResourceId, ResourceId) = default;
};

class ContextId {
public:
    uint32_t value = 0xFFFFFFFF;

    static constexpr ContextId null() { return {0xFFFFFFFF}; }
    friend constexpr bool operator==(ContextId, ContextId) = default;

    void open() const;
    void close() const;
    // True when it opened (the caller closes again).
    bool open_if_not_open() const;

    ResourceId create_resource_id(bool element) const;
    Style* add_resource(ResourceId id, std::unique_ptr<Style> object) const;
    void register_attached_element(Element* element) const;
    void queue_element_update(ResourceId id) const;
    // Whether the element asked for an Update at the next frame.
    bool is_update_queued(ResourceId id) const;
    void queue_set_text(Element& element, std::string text) const;
    void process_updates() const;
    void destroy_element(Element* element) const;
    void destroy_resource(ResourceId id) const;

    Document* get_root_element() const;
    doc::ElementDocument* get_rml_document() const;
    Element* get_autofocus_element() const;
    void set_autofocus_element(Element* element) const;
    Element* get_last_focused_element() const;
    Element* get_focused_element() const;
    bool captures_input() const;
    bool captures_mouse() const;

    // The element factory: reserves an element id, constructs T with it and
    // the arguments, hands it to the context and returns the stored pointer.
    template <typename T, typename... Args>
    T* create_element(Args&&... args) const;

private:
    void drop_reserved(ResourceId id) const;
};

// Creates a context over a new empty, hidden "body" document.
ContextId create_context();
// Closes the thread's open context; its id, or null when none was open.
ContextId try_close_current_context();
ContextId get_current_context_id();

// Closes the thread's open context for a scope and opens it again on every
// way out (nothing to reopen when none was open).
class ReopenContextOnExit {
public:
    ReopenContextOnExit() : previous_(try_close_current_context()) {}
    ~ReopenContextOnExit() {
        if (previous_ != ContextId::null()) {
            previous_.open();
        }
    }
    ReopenContextOnExit(const ReopenContextOnExit&) = delete;
    ReopenContextOnExit& operator=(const ReopenContextOnExit&) = delete;

private:
    ContextId previous_;
};
ContextId find_context_for_document(doc::ElementDocument* document);
// Clears every context: the UI's shut-down. Element destructors may take
// the UI-state lock, so while a UI state exists the caller holds it first
// (destroy_ui_state does).
void destroy_all_contexts();
// True while `destroy_all_contexts` runs: the blur of a hidden document then
// reaches no widget, whose callbacks may capture what is already gone.
bool contexts_shutting_down();

// The library context "main" documents are created in. The UI state
// installs it at start-up; create_context throws before that. Installing
// hands it the OS layer's clock.
void install_library_context(doc::Context* context);
doc::Context* get_library_context();
doc::ElementDocument* load_empty_document();

enum class ContextErrorCode : unsigned {
    OpenWhileOpen = 0,
    OpenInvalid = 1,
    CloseNoneOpen = 2,
    CloseDifferent = 3,
    DestroyInvalidElement = 4,
    CurrentNoneOpen = 5,
    CreateNoneOpen = 6,
    CreateDifferent = 7,
    UpdateNoneOpen = 8,
    UpdateDifferent = 9,
    TextNoneOpen = 10,
    TextDifferent = 11,
    GetNoneOpen = 12,
    GetFailed = 13,
    DestroyNoneOpen = 14,
    DestroyDifferent = 15,
    DestroyMissing = 16,
    DocumentInvalid = 17,
    GetAutofocusInvalid = 18,
    SetAutofocusInvalid = 19,
    Internal = 20,
};
// "Unknown UI context error" above 20.
const char* context_error_text(unsigned code);
// Shows "Fatal error in mod - <text>." and ends the process with status 1.
[[noreturn]] void context_error(unsigned code);
[[noreturn]] inline void context_error(ContextErrorCode code) {
    context_error(static_cast<unsigned>(code));
}

template <typename T, typename... Args>
T* ContextId::create_element(Args&&... args) const {
    const ResourceId id = create_resource_id(true);
    std::unique_ptr<T> element;
    try {
        element = std::make_unique<T>(id, std::forward<Args>(args)...);
    } catch (...) {
        // The reserved slot must not stay live and empty.
        drop_reserved(id);
        throw;
    }
    return static_cast<T*>(add_resource(id, std::move(element)));
}

} // namespace xlateui
