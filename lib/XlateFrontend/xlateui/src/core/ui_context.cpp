/*
 * Keeps a table of UI contexts, each pairing a library document with the resources built on it,
 * and lets one thread at a time work on a context. Opening a context locks its record and caches
 * it in thread-local state; calls that change resources then check that this same context is open,
 * and closing releases it. Resources live in slots named by id: an id is reserved, the object is
 * stored under it, and destruction empties the slot. Updates and texts are queued by id and run
 * later in one pass. Misuse is reported through context_error, which ends the program.
 */
#include "xlateui/ui_context.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kestrel/clock.h"
#include "kestrel/kestrel.h"
#include "xlateui/doc/context.h"
#include "xlateui/document.h"
#include "xlateui/element.h"
#include "xlateui/program_config.h"
#include "xlateui/slot_map.h"

namespace xlateui {

namespace {

struct ResourceIdHash {
    std::size_t operator()(ResourceId id) const { return std::hash<uint32_t>()(id.value); }
};

// Holds the element's id rather than a pointer, so a text whose element is destroyed before the
// queue runs is skipped instead of reaching freed memory.
struct PendingText {
    std::string text;
    ResourceId element;
};

using ResourceSlotMap = SlotMap<std::unique_ptr<Style>>;

// The mutex is held from open() to close(). Objects are owned by their slots in resources; loose
// and autofocus only point at them, so destroying an object has to clear both. The root Document
// is owned apart from the slots.
struct ContextRecord {
    std::mutex mutex;
    ResourceSlotMap resources;
    doc::ElementDocument* document = nullptr;
    std::unique_ptr<Document> root;
    Element* autofocus = nullptr;
    std::vector<Element*> loose;
    // A set, so an element queued several times before the next pass gets one Update event.
    std::unordered_set<ResourceId, ResourceIdHash> pending_updates;
    std::vector<PendingText> pending_texts;
    bool captures_input = true;
    bool captures_mouse = true;
};

using ContextSlotMap = SlotMap<ContextRecord>;

// The last of the locks (order in ui_state.h): nothing that fires events or
// takes another lock runs under it.
std::recursive_mutex g_table_mutex;
std::atomic<bool> g_shutting_down{false};
// This map and g_documents are read and changed under g_table_mutex; the library context pointer
// has its own mutex below.
ContextSlotMap g_contexts;
std::unordered_map<doc::ElementDocument*, ContextId> g_documents;
std::mutex g_library_mutex;
doc::Context* g_library_context = nullptr;

// Both are set and cleared together. The cached record spares the calls made on an open context a
// lookup in the table.
thread_local ContextId t_open = ContextId::null();
thread_local ContextRecord* t_record = nullptr;

// Slot keys of a resource map carry no tag.
constexpr uint32_t untagged(ResourceId id) {
    // Keeps the low 30 bits and clears the top two: 0xC0000005 becomes slot key 5.
    return id.value & 0x3FFFFFFF;
}

// The table lock covers just the lookup, so the record has to stay in the table for as long as the
// caller uses the pointer. An unknown id gives null.
ContextRecord* find_record(ContextId id) {
    std::lock_guard lock(g_table_mutex);
    return g_contexts.get(id.value);
}

// The open record when `id` is the thread's open context, else the error.
ContextRecord& open_record(ContextId id, ContextErrorCode none_open, ContextErrorCode different) {
    if (t_open == ContextId::null()) {
        context_error(none_open);
    }
    if (t_open != id) {
        context_error(different);
    }
    return *t_record;
}

// Null when the id is not an element's, when its slot is gone or reserved but still empty, and
// when the slot holds a style that is no element.
Element* element_at(ContextRecord& record, ResourceId id) {
    if (!id.is_element()) {
        return nullptr;
    }
    std::unique_ptr<Style>* slot = record.resources.get(untagged(id));
    return slot && *slot && (*slot)->is_element() ? static_cast<Element*>(slot->get()) : nullptr;
}

// Indexed by the numeric value of ContextErrorCode, so the order here has to follow the enum. The
// 21 texts serve codes 0 to 20.
constexpr const char* kErrorTexts[] = {
    "Attempted to open a UI context without closing another UI context",
    "Attempted to open an invalid UI context",
    "Attempted to close a UI context without one being open",
    "Attempted to close a different UI context than the one that's open",
    "Attempted to destroy an invalid UI element",
    "Attempted to get the current UI context with no UI context open",
    "Attempted to create a UI resource with no open UI context",
    "Attempted to create a UI resource in a different UI context than the one that's open",
    "Attempted to update a UI element with no open UI context",
    "Attempted to update a UI element in a different UI context than the one that's open",
    "Attempted to set the text of a UI element with no open UI context",
    "Attempted to set the text of a UI element in a different UI context than the one that's open",
    "Attempted to get a UI resource with no open UI context",
    "Failed to get a UI resource from the current open UI context",
    "Attempted to destroy a UI resource with no open UI context",
    "Attempted to destroy a UI resource in a different UI context than the one that's open",
    "Attempted to destroy a UI resource that doesn't exist in the current context",
    "Attempted to get the document of an invalid UI context",
    "Attempted to get the autofocus element of an invalid UI context",
    "Attempted to set the autofocus element of an invalid UI context",
    "Internal error in UI context",
};

} // namespace

const char* context_error_text(unsigned code) {
    return code < std::size(kErrorTexts) ? kErrorTexts[code] : "Unknown UI context error";
}

// Callers carry on as if this does not return: after a failed lookup they go straight on to use
// the record pointer.
void context_error(unsigned code) {
    const std::string message = std::string("Fatal error in mod - ") + context_error_text(code) + ".";
    show_error(message);
    kestrel::quick_exit(BRX_UI_SOURCE "/src/core/ui_context.cpp", __LINE__, "context_error", 1);
}

// Null withdraws the context, which UIState's destructor does first. A real context gets its clock
// before other threads can fetch it.
void install_library_context(doc::Context* context) {
    std::lock_guard lock(g_library_mutex);
    if (context != nullptr) {
        // Smooth scrolls follow the clock every animation of the UI reads.
        context->SetClock(kestrel::time_since_start);
    }
    g_library_context = context;
}

doc::Context* get_library_context() {
    std::lock_guard lock(g_library_mutex);
    return g_library_context;
}

// Throws when no library context is installed. CreateDocument's own result is passed on unchecked,
// so create_context tests it for null.
doc::ElementDocument* load_empty_document() {
    doc::Context* context = get_library_context();
    if (!context) {
        throw std::runtime_error("The UI library context has not been created. Run "
                                 "xlateui::install_library_context(...) first.");
    }
    return context->CreateDocument("body");
}

// The calling thread must have no context open, since the new one is opened here to process its
// header. The document starts hidden until show_context shows it.
ContextId create_context() {
    doc::ElementDocument* document = load_empty_document();
    if (!document) {
        context_error(ContextErrorCode::Internal);
    }
    ContextId id;
    {
        std::lock_guard lock(g_table_mutex);
        id.value = g_contexts.insert();
        ContextRecord& record = *g_contexts.get(id.value);
        record.document = document;
        // The root's id is a bare slot key without the element tag, which is why process_updates
        // compares against it before trying element_at.
        const ResourceId root_id{record.resources.insert()};
        record.root = std::make_unique<Document>(root_id, document);
        *record.resources.get(root_id.value) = std::make_unique<Element>(root_id, document);
        g_documents[document] = id;
    }
    id.open();
    // Relative sources in the document resolve against the asset folder.
    const std::u8string assets = get_asset_path("").u8string();
    document->ProcessHeader({std::string(assets.begin(), assets.end())});
    id.close();
    document->Hide();
    return id;
}

// Waits while another thread has the context open. The record mutex is not recursive, so the check
// for an already open context also keeps a thread from blocking on itself.
void ContextId::open() const {
    if (t_open != ContextId::null()) {
        context_error(ContextErrorCode::OpenWhileOpen);
    }
    ContextRecord* record = find_record(*this);
    if (!record) {
        context_error(ContextErrorCode::OpenInvalid);
    }
    // The table mutex is not held while waiting for the record.
    record->mutex.lock();
    t_open = *this;
    t_record = record;
}

void ContextId::close() const {
    if (t_open == ContextId::null()) {
        context_error(ContextErrorCode::CloseNoneOpen);
    }
    if (t_open != *this) {
        context_error(ContextErrorCode::CloseDifferent);
    }
    // The pointer is copied and the thread's state cleared before the unlock, because another
    // thread may take the record as soon as the mutex is free.
    ContextRecord* record = t_record;
    t_open = ContextId::null();
    t_record = nullptr;
    record->mutex.unlock();
}

// True means this call opened the context and the caller must close it; false means an outer
// caller still needs it open. A different open context is an error, raised by open().
bool ContextId::open_if_not_open() const {
    if (t_open == *this) {
        return false;
    }
    open();
    return true;
}

// Returns what was open, or null, so a caller can step out of its context and reopen it
// afterwards, as show_context and hide_context do.
ContextId try_close_current_context() {
    const ContextId open = t_open;
    if (open != ContextId::null()) {
        ContextId(open).close();
    }
    return open;
}

ContextId get_current_context_id() {
    if (t_open == ContextId::null()) {
        context_error(ContextErrorCode::CurrentNoneOpen);
    }
    return t_open;
}

// Reserves an empty slot, so the object can know its id before add_resource stores it. Until then
// lookups must expect a slot without an object.
ResourceId ContextId::create_resource_id(bool element) const {
    ContextRecord& record = open_record(*this, ContextErrorCode::CreateNoneOpen, ContextErrorCode::CreateDifferent);
    ResourceId id{record.resources.insert()};
    if (element) {
        id.value = (id.value & 0x3FFFFFFF) | ResourceId::kElementTag;
    }
    return id;
}

// Gives back a reserved slot that was not filled. Unlike its neighbours it does nothing, rather
// than fail, when this context is not the open one.
void ContextId::drop_reserved(ResourceId id) const {
    if (t_open == *this && t_record) {
        t_record->resources.erase(untagged(id));
    }
}

// The id must come from create_resource_id on this context, as the slot has to exist already.
// Ownership moves into the slot and the returned pointer is only borrowed.
Style* ContextId::add_resource(ResourceId id, std::unique_ptr<Style> object) const {
    ContextRecord& record = open_record(*this, ContextErrorCode::CreateNoneOpen, ContextErrorCode::CreateDifferent);
    std::unique_ptr<Style>* slot = record.resources.get(untagged(id));
    if (!slot) {
        context_error(ContextErrorCode::GetFailed);
    }
    // Read before the move below, which leaves object null.
    const bool element = object && object->is_element();
    *slot = std::move(object);
    Style* stored = slot->get();
    if (element) {
        Element* e = static_cast<Element*>(stored);
        // The library id joins the type name and the whole id value, tag included: type "label"
        // with value 7 gives "label-7". get_focused_element finds the wrapper again by this
        // string.
        e->set_id(std::string(e->get_type_name()) + "-" + std::to_string(id.value));
        record.pending_updates.insert(id);
    }
    return stored;
}

// Adds a borrowed pointer; the slot still owns the element. Shut-down destroys the listed elements
// before the others still held.
void ContextId::register_attached_element(Element* element) const {
    ContextRecord& record = open_record(*this, ContextErrorCode::CreateNoneOpen, ContextErrorCode::CreateDifferent);
    record.loose.push_back(element);
}

void ContextId::queue_element_update(ResourceId id) const {
    ContextRecord& record = open_record(*this, ContextErrorCode::UpdateNoneOpen, ContextErrorCode::UpdateDifferent);
    const bool root = record.root && id == record.root->get_resource_id();
    // An id whose slot is gone is reported with the same error as one from another context.
    if (!root && !record.resources.valid(untagged(id))) {
        context_error(ContextErrorCode::UpdateDifferent);
    }
    record.pending_updates.insert(id);
}

bool ContextId::is_update_queued(ResourceId id) const {
    const ContextRecord& record =
        open_record(*this, ContextErrorCode::UpdateNoneOpen, ContextErrorCode::UpdateDifferent);
    return record.pending_updates.contains(id);
}

// Texts for one element are applied in the order queued, so the last one stands.
void ContextId::queue_set_text(Element& element, std::string text) const {
    ContextRecord& record = open_record(*this, ContextErrorCode::TextNoneOpen, ContextErrorCode::TextDifferent);
    record.pending_texts.push_back({std::move(text), element.get_resource_id()});
}

void ContextId::process_updates() const {
    if (t_open != *this || !t_record) {
        context_error(ContextErrorCode::Internal);
    }
    ContextRecord& record = *t_record;
    // The set is taken out first, so an update queued by a handler waits for the next call instead
    // of changing the set being walked. The clear gives the moved-from member a known state.
    const auto updates = std::move(record.pending_updates);
    record.pending_updates.clear();
    const Event update{EventType::Update, std::monostate{}};
    for (const ResourceId id : updates) {
        if (record.root && id == record.root->get_resource_id()) {
            record.root->handle_event(update);
        } else if (Element* e = element_at(record, id)) {
            e->handle_event(update);
        }
    }
    // Taken after the updates have run, so texts queued by their handlers are still applied in
    // this call.
    const std::vector<PendingText> texts = std::move(record.pending_texts);
    record.pending_texts.clear();
    for (const PendingText& t : texts) {
        Element* e = element_at(record, t.element);
        if (e && e->get_base()) {
            e->get_base()->SetInnerRML(t.text);
        }
    }
}

void ContextId::destroy_element(Element* element) const {
    if (!element) {
        return;
    }
    if (t_open == *this && t_record && t_record->root) {
        // The root is told while the element is still alive; the call below frees it.
        t_record->root->forget_element(element);
    }
    destroy_resource(element->get_resource_id());
}

void ContextId::destroy_resource(ResourceId id) const {
    ContextRecord& record = open_record(*this, ContextErrorCode::DestroyNoneOpen, ContextErrorCode::DestroyDifferent);
    // The object leaves its slot here but is freed at the end, once neither loose nor autofocus
    // refers to it. Its destructor therefore runs with the id already invalid.
    std::optional<std::unique_ptr<Style>> taken = record.resources.erase(untagged(id));
    if (!taken) {
        context_error(ContextErrorCode::DestroyMissing);
    }
    // A destroyed element leaves the loose list, so shut-down never
    // reaches it again.
    Style* object = taken->get();
    std::erase_if(record.loose, [object](Element* e) { return e == object; });
    if (record.autofocus == object) {
        record.autofocus = nullptr;
    }
    taken->reset();
}

// This and the other getters that go through find_record need a valid id, not an open context.
Document* ContextId::get_root_element() const {
    ContextRecord* record = find_record(*this);
    if (!record) {
        context_error(ContextErrorCode::DocumentInvalid);
    }
    return record->root.get();
}

doc::ElementDocument* ContextId::get_rml_document() const {
    ContextRecord* record = find_record(*this);
    if (!record) {
        context_error(ContextErrorCode::DocumentInvalid);
    }
    return record->document;
}

Element* ContextId::get_autofocus_element() const {
    ContextRecord* record = find_record(*this);
    if (!record) {
        context_error(ContextErrorCode::GetAutofocusInvalid);
    }
    return record->autofocus;
}

void ContextId::set_autofocus_element(Element* element) const {
    ContextRecord* record = find_record(*this);
    if (!record) {
        context_error(ContextErrorCode::SetAutofocusInvalid);
    }
    record->autofocus = element;
}

Element* ContextId::get_last_focused_element() const {
    Document* root = get_root_element();
    return root ? root->get_last_focused() : nullptr;
}

// The library knows its own element type, so the focused one is matched to its wrapper by id
// string, scanning the slots. Null when nothing has focus or no wrapper carries that id.
Element* ContextId::get_focused_element() const {
    ContextRecord& record = open_record(*this, ContextErrorCode::CreateNoneOpen, ContextErrorCode::CreateDifferent);
    doc::Context* library = record.document ? record.document->GetContext() : nullptr;
    doc::Element* focused = library ? library->GetFocusElement() : nullptr;
    if (!focused) {
        return nullptr;
    }
    Element* found = nullptr;
    const std::string& wanted = focused->GetId();
    record.resources.for_each([&](uint32_t, std::unique_ptr<Style>& value) {
        // A slot reserved for a constructor still running holds nothing.
        if (!found && value && value->is_element()) {
            Element* e = static_cast<Element*>(value.get());
            if (!e->get_id().empty() && e->get_id() == wanted) {
                found = e;
            }
        }
    });
    return found;
}

// An unknown id answers false instead of ending the program; captures_mouse does the same.
bool ContextId::captures_input() const {
    const ContextRecord* record = find_record(*this);
    return record && record->captures_input;
}

bool ContextId::captures_mouse() const {
    const ContextRecord* record = find_record(*this);
    return record && record->captures_mouse;
}

ContextId find_context_for_document(doc::ElementDocument* document) {
    std::lock_guard lock(g_table_mutex);
    const auto it = g_documents.find(document);
    return it == g_documents.end() ? ContextId::null() : it->second;
}

namespace {

// With the context open: its children, its loose elements, every element
// still held, then the root, so nothing is left that needs the context.
void tear_down_open_context(ContextId id, ContextRecord& record) {
    if (record.root) {
        record.root->clear_children();
    }
    while (!record.loose.empty()) {
        Element* e = record.loose.front();
        // Taken off the list before it is freed, so each turn shortens the list and the loop ends.
        record.loose.erase(record.loose.begin());
        std::optional<std::unique_ptr<Style>> taken = record.resources.erase(untagged(e->get_resource_id()));
        if (!taken) {
            context_error(ContextErrorCode::DestroyMissing);
        }
        taken->reset();
    }
    // Keys are collected first because destroying inside for_each would change the map being
    // walked. Destroying one element can take others with it, hence the second check of each key.
    std::vector<uint32_t> held;
    record.resources.for_each([&](uint32_t key, std::unique_ptr<Style>& value) {
        if (value && value->is_element() && !static_cast<Element*>(value.get())->is_shim()) {
            held.push_back(key);
        }
    });
    for (const uint32_t key : held) {
        if (record.resources.valid(key)) {
            id.destroy_resource({key | ResourceId::kElementTag});
        }
    }
    record.root.reset();
    record.autofocus = nullptr;
}

} // namespace

bool contexts_shutting_down() {
    return g_shutting_down.load();
}

// Hides the documents, tears down each context in turn, then empties the table.
// contexts_shutting_down() answers true while elements are being destroyed.
void destroy_all_contexts() {
    g_shutting_down = true;
    std::vector<ContextId> ids;
    std::vector<doc::ElementDocument*> documents;
    {
        std::lock_guard lock(g_table_mutex);
        g_contexts.for_each([&](uint32_t key, ContextRecord& record) {
            ids.push_back({key});
            if (record.document) {
                documents.push_back(record.document);
            }
        });
    }
    // A blur listener may open its element's context: not under the table.
    for (doc::ElementDocument* document : documents) {
        document->Hide();
    }
    for (ContextId id : ids) {
        ContextRecord* record = find_record(id);
        if (!record) {
            continue;
        }
        record->mutex.lock();
        // open() treats an already open context as an error, so the thread's state is swapped by
        // hand and put back afterwards.
        const ContextId previous = t_open;
        ContextRecord* previous_record = t_record;
        t_open = id;
        t_record = record;
        tear_down_open_context(id, *record);
        t_open = previous;
        t_record = previous_record;
        record->mutex.unlock();
    }
    std::lock_guard lock(g_table_mutex);
    // The records are freed with their mutexes already unlocked, as destroying a locked mutex is
    // undefined.
    g_contexts.clear();
    g_shutting_down = false;
    g_documents.clear();
}

} // namespace xlateui
