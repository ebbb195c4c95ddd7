// The context's own operations; the reader calls them record by record.
#include "xlate/xlator/context.h"

namespace Xlator {

bool Context::add_dependency(const std::string& id) {
    if (dependencies_by_name.contains(id)) {
        return false;
    }
    // The index is the list's size before the push, so the map and the list agree only in this
    // order.
    dependencies_by_name.emplace(id, dependencies.size());
    dependencies.push_back(id);
    // Both per-dependency lists grow in step with `dependencies`; add_import and
    // add_dependency_event bound their index by `dependencies` alone.
    dependency_events_by_name.resize(dependencies.size());
    dependency_imports_by_name.resize(dependencies.size());
    return true;
}

bool Context::add_import(const std::string& name, std::size_t dependency_index) {
    // The per-dependency maps exist only for stored dependencies.
    if (dependency_index >= dependencies.size()) {
        return false;
    }
    // A name imported again from the same dependency maps to the later import, while the earlier
    // one stays in `imports`.
    dependency_imports_by_name[dependency_index][name] = imports.size();
    Import import;
    import.name = name;
    import.section_index = kSectionImport;
    import.section_offset = 0;
    import.is_function = true;
    import.dependency_index = dependency_index;
    imports.push_back(std::move(import));
    return true;
}

// Gives one index per pair of dependency and name: a repeated name gets its stored index back.
// `index` is left untouched when the dependency is unknown.
bool Context::add_dependency_event(const std::string& name, std::size_t dependency_index, std::size_t& index) {
    if (dependency_index >= dependencies.size()) {
        return false;
    }
    auto& by_name = dependency_events_by_name[dependency_index];
    if (const auto found = by_name.find(name); found != by_name.end()) {
        index = found->second;
        return true;
    }
    index = dependency_events.size();
    dependency_events.push_back({dependency_index, name});
    by_name.emplace(name, index);
    return true;
}

bool Context::add_callback(std::size_t dependency_event_index, std::size_t function_index) {
    callbacks.push_back({function_index, dependency_event_index});
    return true;
}

void Context::add_event(const std::string& name) {
    // Must come before the push, since events.size() is the new event's index only until then. A
    // repeated name is redirected to the newer event.
    symbols_by_name[name] = {kSectionEvent, events.size()};
    Event event;
    event.name = name;
    event.section_index = kSectionEvent;
    event.section_offset = 0;
    event.is_function = true;
    events.push_back(std::move(event));
}

} // namespace Xlator
