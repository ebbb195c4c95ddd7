// The plugin list and the document notifications.
#include "xlateui/doc/plugin.h"

#include <algorithm>
#include <vector>

namespace xlateui::doc {

namespace {

// Built on first use, so that plugins can register during static initialisation in any order. The
// list doesn't own them.
std::vector<Plugin*>& Plugins() {
    static std::vector<Plugin*> plugins;
    return plugins;
}

// A plugin may unregister itself (or another) while it is called.
template <typename Call>
void ForEachDocumentPlugin(Call call) {
    const std::vector<Plugin*> snapshot = Plugins();
    for (Plugin* plugin : snapshot) {
        const auto& now = Plugins();
        // A plugin that has left the list may already be destroyed, so the lookup must come before
        // the pointer is used. One registered during the round is not in the snapshot and waits
        // for the next notification.
        if (std::find(now.begin(), now.end(), plugin) != now.end() &&
            (plugin->GetEventClasses() & Plugin::EVT_DOCUMENT) != 0) {
            call(*plugin);
        }
    }
}

} // namespace

void RegisterPlugin(Plugin* plugin) {
    auto& plugins = Plugins();
    // Null and repeated registrations are ignored, so a plugin is called once per notification.
    if (plugin && std::find(plugins.begin(), plugins.end(), plugin) == plugins.end()) {
        plugins.push_back(plugin);
    }
}

void UnregisterPlugin(Plugin* plugin) {
    std::erase(Plugins(), plugin);
}

void NotifyDocumentLoad(ElementDocument* document) {
    ForEachDocumentPlugin([document](Plugin& p) { p.OnDocumentLoad(document); });
}

void NotifyDocumentUnload(ElementDocument* document) {
    ForEachDocumentPlugin([document](Plugin& p) { p.OnDocumentUnload(document); });
}

} // namespace xlateui::doc
