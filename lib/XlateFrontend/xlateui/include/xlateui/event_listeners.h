// Listeners for event attributes in documents ("onclick" and the rest): the
// value names a handler, optionally followed by ":" and its argument. One
// listener serves every element with the same value. The program registers
// no handlers, so such attributes make no listener; UI events reach elements
// through their own element listeners.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/event.h"

namespace xlateui {

using UiEventHandler = std::function<void(const std::string& argument, doc::Event& event)>;

class UiEventListener final : public doc::EventListener {
public:
    UiEventListener(UiEventHandler handler, std::string argument)
        : handler_(std::move(handler)), argument_(std::move(argument)) {}
    void ProcessEvent(doc::Event& event) override { handler_(argument_, event); }

private:
    UiEventHandler handler_;
    std::string argument_; // from the colon on; empty without one
};

// Owned by the UI state; it outlives every document.
class UiEventListenerInstancer final : public doc::EventListenerInstancer {
public:
    void add_handler(const std::string& name, UiEventHandler handler) { handlers_[name] = std::move(handler); }
    doc::EventListener* InstanceEventListener(const std::string& value, doc::Element* element) override;

private:
    std::map<std::string, UiEventHandler, std::less<>> handlers_;
    std::map<std::string, std::unique_ptr<UiEventListener>, std::less<>> listeners_;
};

} // namespace xlateui
