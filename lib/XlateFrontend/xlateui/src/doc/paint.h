// Painting of laid-out documents through the render interface.
#pragma once

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/glyph_atlas.h"
#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

// Enters every glyph the shown text of the document draws into the atlas,
// so that its pages upload once before painting.
void PrepareText(const ElementDocument& document, GlyphAtlas& atlas);
void PaintDocument(const ElementDocument& document, RenderInterfaceCompatibility& render, Vector2i dimensions,
                   GlyphAtlas& atlas);

} // namespace xlateui::doc
