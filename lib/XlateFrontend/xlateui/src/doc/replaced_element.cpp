// An img's src is a source name handed to the render interface unchanged
// (names like "?/mods/<id>/thumb" are not paths); an svg's src is a file
// path resolved against the document's source folder.
#include "replaced_element.h"

#include "xlateui/doc/context.h"

namespace xlateui::doc {

namespace {

// Sorts an element by its tag into image, svg or neither, then asks the image store of the
// element's context for the picture's size or texture. Both queries read src and the tag afresh on
// each call and keep nothing here, and both give an empty answer when the element has no context
// or no src.
ImageStore* StoreOf(const Element& e) {
    Context* context = e.GetContext();
    return context ? &context->GetImageStore() : nullptr;
}

std::string SvgPath(const Element& e) {
    const std::string src = e.GetAttribute("src", std::string());
    const ElementDocument* document = e.GetOwnerDocument();
    return document ? document->ResolveSourcePath(src) : src;
}

} // namespace

ReplacedKind GetReplacedKind(const Element& e) {
    const std::string& tag = e.GetTagName();
    if (tag == "img") {
        return ReplacedKind::Image;
    }
    if (tag == "svg") {
        return ReplacedKind::Svg;
    }
    return ReplacedKind::None;
}

// The kind is settled before the store is looked up, so a replaced element outside a context still
// gives {0, 0}, and nullopt is left to mean "not replaced".
std::optional<Vector2f> GetIntrinsicSize(const Element& e) {
    const ReplacedKind kind = GetReplacedKind(e);
    if (kind == ReplacedKind::None) {
        return std::nullopt;
    }
    ImageStore* store = StoreOf(e);
    const std::string src = e.GetAttribute("src", std::string());
    if (!store || src.empty()) {
        return Vector2f{};
    }
    if (kind == ReplacedKind::Image) {
        const ImageStore::Texture* texture = store->GetImage(src);
        return texture ? Vector2f{static_cast<float>(texture->dimensions.x), static_cast<float>(texture->dimensions.y)}
                       : Vector2f{};
    }
    // Unlike an img's src, an svg's goes through SvgPath first; GetReplacedTexture does the same,
    // so both ask the store for the same file.
    return store->GetSvgSize(SvgPath(e)).value_or(Vector2f{});
}

const ImageStore::Texture* GetReplacedTexture(const Element& e, Vector2i size) {
    ImageStore* store = StoreOf(e);
    const std::string src = e.GetAttribute("src", std::string());
    if (!store || src.empty()) {
        return nullptr;
    }
    switch (GetReplacedKind(e)) {
        case ReplacedKind::Image:
            // The requested size matters only to an svg; an img gives its texture as it is.
            return store->GetImage(src);
        case ReplacedKind::Svg:
            return store->GetSvg(SvgPath(e), size);
        case ReplacedKind::None:
            break;
    }
    return nullptr;
}

} // namespace xlateui::doc
