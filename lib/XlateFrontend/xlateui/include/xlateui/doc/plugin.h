// Plugins of the document layer: told about every document a context
// creates or loads, before anyone else sees it.
#pragma once

namespace xlateui::doc {

class ElementDocument;

class Plugin {
public:
    // Which calls the plugin takes; only document events exist here.
    enum EventClass { EVT_BASIC = 1, EVT_DOCUMENT = 2, EVT_ELEMENT = 4, EVT_ALL = 7 };

    virtual ~Plugin() = default;
    virtual int GetEventClasses() { return EVT_ALL; }
    virtual void OnDocumentLoad(ElementDocument* document) { (void)document; }
    virtual void OnDocumentUnload(ElementDocument* document) { (void)document; }
};

// One list per process, UI thread only; a plugin is called in the order
// registered, once even when registered twice. The caller owns it and
// unregisters it before it goes.
void RegisterPlugin(Plugin* plugin);
void UnregisterPlugin(Plugin* plugin);
void NotifyDocumentLoad(ElementDocument* document);
void NotifyDocumentUnload(ElementDocument* document);

} // namespace xlateui::doc
