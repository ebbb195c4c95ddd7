// Elements whose content is a picture rather than children: "img" (a
// texture by source name) and "svg" (a file drawn at its box's size).
#pragma once

#include <optional>

#include "xlateui/doc/element.h"
#include "xlateui/doc/image_store.h"

namespace xlateui::doc {

enum class ReplacedKind { None, Image, Svg };
ReplacedKind GetReplacedKind(const Element& e);

// The picture's own size in context pixels: an img's texture size, an
// svg's file size; {0, 0} when it cannot be had. nullopt for elements that
// are not replaced.
std::optional<Vector2f> GetIntrinsicSize(const Element& e);

// The texture that covers the content box, `size` pixels on screen; null
// when there is nothing to draw.
const ImageStore::Texture* GetReplacedTexture(const Element& e, Vector2i size);

} // namespace xlateui::doc
