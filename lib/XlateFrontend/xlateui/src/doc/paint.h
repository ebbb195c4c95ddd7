// Painting of laid-out documents through the render interface.
#pragma once

#include "xlateui/doc/element_document.h"
#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

void PaintDocument(const ElementDocument& document, RenderInterfaceCompatibility& render, Vector2i dimensions);

} // namespace xlateui::doc
