/*
 * Turns the text of an event attribute into a listener, building one per distinct text and handing
 * out the cached one afterwards.
 */
#include "xlateui/event_listeners.h"

namespace xlateui {

doc::EventListener* UiEventListenerInstancer::InstanceEventListener(const std::string& value, doc::Element*) {
    if (const auto cached = listeners_.find(value); cached != listeners_.end()) {
        return cached->second.get();
    }
    const size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    const std::string argument = colon == std::string::npos ? std::string() : value.substr(colon);
    const auto handler = handlers_.find(name);
    // An unregistered name is not cached, so the same text is looked up again and succeeds once
    // its handler is registered.
    if (handler == handlers_.end()) {
        return nullptr;
    }
    auto listener = std::make_unique<UiEventListener>(handler->second, argument);
    UiEventListener* result = listener.get();
    listeners_.emplace(value, std::move(listener));
    return result;
}

} // namespace xlateui
