// The debugger overlay: a document of its own, outside the context's
// z-order (never hit, never focused), drawn over every document while the
// context's debugger flag is on.
#pragma once

#include <string>

#include "xlateui/doc/element_document.h"

namespace xlateui::doc {

// "body > div#list > div#row3": tags from the document down, with ids.
std::string GetElementPath(const Element& element);

// Fills a fresh overlay document with its outline and path label.
void BuildDebuggerOverlay(ElementDocument& overlay);
// Puts the outline around the hovered element's border box on screen (its
// transform included) and its path in the bottom-left corner; hides both
// without one.
void UpdateDebuggerOverlay(ElementDocument& overlay, const Element* hovered, float dp_ratio);

} // namespace xlateui::doc
