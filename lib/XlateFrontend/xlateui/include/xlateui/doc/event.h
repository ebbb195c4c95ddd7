// Events of the document layer and the listener interface elements take.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace xlateui::doc {

// A forward declaration is enough because events and listeners only hold or pass pointers, and
// element.h includes this header, so including it back would be circular.
class Element;

// Values run on from Invalid = 0, so NumDefinedIds is 19, one past Hide, and counts Invalid; a new
// event belongs before it.
enum class EventId : uint8_t {
    Invalid = 0,
    Mousedown,
    Mouseup,
    Click,
    Mousemove,
    Mouseover,
    Mouseout,
    Mousescroll,
    Focus,
    Blur,
    Keydown,
    Keyup,
    Textinput,
    Change,
    Drag,
    Dragstart,
    Dragend,
    Show,
    Hide,
    NumDefinedIds
};

// "click" for Click; "" outside the table.
std::string_view GetEventName(EventId id);
EventId GetEventId(std::string_view name);
// Whether the event goes on to the target's ancestors after the target phase.
bool EventBubbles(EventId id);

// Each phase after None is its own bit, so several can be combined in a mask after a cast to the
// underlying type.
enum class EventPhase : uint8_t { None = 0, Capture = 1, Target = 2, Bubble = 4 };

using Variant = std::variant<std::monostate, int, float, bool, std::string>;
using Dictionary = std::map<std::string, Variant, std::less<>>;

class Event {
public:
    Event(EventId id, Element* target, Dictionary parameters)
        : id_(id), target_(target), parameters_(std::move(parameters)) {}

    EventId GetId() const { return id_; }
    std::string_view GetType() const { return GetEventName(id_); }
    Element* GetTargetElement() const { return target_; }
    Element* GetCurrentElement() const { return current_; }
    EventPhase GetPhase() const { return phase_; }

    const Dictionary& GetParameters() const { return parameters_; }
    // The parameter converted to T (int, float, bool or std::string); the
    // default when it is missing or of another kind.
    template <typename T>
    T GetParameter(std::string_view name, T default_value) const;
    // True even for an entry that holds std::monostate or another kind than the caller wants,
    // where GetParameter still returns its default.
    bool HasParameter(std::string_view name) const { return parameters_.find(name) != parameters_.end(); }

    void StopPropagation() { propagating_ = false; }
    // Clears both flags, so an event stopped this way also reads as not propagating;
    // StopPropagation leaves the immediate flag set. Neither flag can be set again.
    void StopImmediatePropagation() { propagating_ = immediate_propagating_ = false; }
    bool IsPropagating() const { return propagating_; }
    bool IsImmediatePropagating() const { return immediate_propagating_; }

    // Set by the dispatcher as the event moves along its path.
    void SetPhase(EventPhase phase) { phase_ = phase; }
    void SetCurrentElement(Element* element) { current_ = element; }

private:
    EventId id_;
    Element* target_;
    Element* current_ = nullptr;
    EventPhase phase_ = EventPhase::None;
    Dictionary parameters_;
    bool propagating_ = true;
    bool immediate_propagating_ = true;
};

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element*) {}
    virtual void OnDetach(Element*) {}
};

template <typename T>
T Event::GetParameter(std::string_view name, T default_value) const {
    // The dictionary's std::less<> comparator lets find take the string_view without building a
    // std::string.
    const auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        return default_value;
    }
    const Variant& v = it->second;
    // Strings are not converted either way: an int 5 asked for as a string gives the default, and
    // so does "5" asked for as an int.
    if constexpr (std::is_same_v<T, std::string>) {
        const std::string* s = std::get_if<std::string>(&v);
        return s ? *s : default_value;
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Numbers and booleans convert to each other by static_cast: 2.7f read as int gives 2, 3
        // read as bool gives true, and true read as float gives 1.
        if (const int* i = std::get_if<int>(&v)) {
            return static_cast<T>(*i);
        }
        if (const float* f = std::get_if<float>(&v)) {
            return static_cast<T>(*f);
        }
        if (const bool* b = std::get_if<bool>(&v)) {
            return static_cast<T>(*b);
        }
        return default_value;
    } else {
        // The condition depends on T, so it fails only when such a T is used. A literal default
        // deduces const char* and stops here; pass a std::string instead.
        static_assert(std::is_arithmetic_v<T>, "parameters are numbers, booleans or strings");
    }
}

} // namespace xlateui::doc
