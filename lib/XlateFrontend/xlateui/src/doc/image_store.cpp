// Textures of img and svg elements by what they show: an img's source name,
// an svg's path and drawn size. Entries (failed ones too, so that a broken
// file is neither retried nor reported every frame) live while some element
// asks for them once per frame.
#include "xlateui/doc/image_store.h"

#include <cstdio>

#include "svg_document.h"

namespace xlateui::doc {

// Turns image names and SVG paths into textures and keeps them from one frame to the next.
// GetImage has the render interface load a picture; GetSvg takes the parsed document from
// FindDocument and draws it once for each pixel size asked for. Each lookup marks what it touches
// as used, and Sweep drops what was not marked since the sweep before, so it belongs once per
// frame, after the lookups. Failures go through Report and are stored as entries without a
// texture.
std::string_view GetImageErrorText(ImageError error) {
    switch (error) {
        case ImageError::None:
            return "no error";
        case ImageError::LoadRefused:
            return "the render interface could not load the image";
        case ImageError::FileUnreadable:
            return "the SVG file is missing or cannot be read";
        case ImageError::FileTooLarge:
            return "the SVG file is larger than 16 MiB";
        case ImageError::Malformed:
            return "the SVG file is malformed";
        case ImageError::RasterFailed:
            return "the SVG file could not be drawn";
        case ImageError::SizeTooLarge:
            return "the SVG is drawn larger than 4096 pixels on a side";
        case ImageError::TextureRefused:
            return "the render interface refused the SVG's texture";
    }
    return "unknown image error";
}

std::string FormatImageReport(const ImageReport& report) {
    std::string text = report.source + ": " + std::string(GetImageErrorText(report.error));
    if (!report.detail.empty()) {
        text += " (" + report.detail + ")";
    }
    return text;
}

ImageStore::ImageStore(RenderInterfaceCompatibility* render_interface) : render_(render_interface) {}

// Gives no texture back; ReleaseAll does that, and has to be called while the render interface
// still exists.
ImageStore::~ImageStore() = default;

// One report per source, whichever error comes first. Sweep and ReleaseAll leave reported_ alone,
// so a file that is dropped and fails again later stays quiet.
void ImageStore::Report(const std::string& source, ImageError error, std::string detail) {
    if (!reported_.insert(source).second) {
        return;
    }
    reports_.push_back({source, error, std::move(detail)});
    std::fprintf(stderr, "[brx][ui] %s\n", FormatImageReport(reports_.back()).c_str());
}

// Null means no render interface or a failed load. The pointer leads into the stored entry, so it
// must not be kept past a Sweep or ReleaseAll that drops the entry.
const ImageStore::Texture* ImageStore::GetImage(const std::string& source) {
    if (!render_) {
        return nullptr;
    }
    auto it = images_.find(source);
    if (it == images_.end()) {
        Entry entry;
        Texture texture;
        if (render_->LoadTexture(texture.handle, texture.dimensions, source)) {
            entry.texture = texture;
        } else {
            Report(source, ImageError::LoadRefused);
        }
        it = images_.emplace(source, entry).first;
    }
    it->second.used = true;
    return it->second.texture ? &*it->second.texture : nullptr;
}

// Loads and parses on the first request. A document that failed is kept with a null svg, which
// callers have to check.
ImageStore::Document& ImageStore::FindDocument(const std::string& path) {
    auto it = svg_documents_.find(path);
    if (it == svg_documents_.end()) {
        ImageError error = ImageError::None;
        std::string detail;
        Document document{SvgDocument::Load(path, error, detail)};
        if (!document.svg) {
            Report(path, error, std::move(detail));
        }
        it = svg_documents_.emplace(path, std::move(document)).first;
    }
    it->second.used = true;
    return it->second;
}

// Needs no render interface, so layout can ask for the size even when nothing can be drawn.
std::optional<Vector2f> ImageStore::GetSvgSize(const std::string& path) {
    const Document& document = FindDocument(path);
    if (!document.svg) {
        return std::nullopt;
    }
    return Vector2f{document.svg->GetWidth(), document.svg->GetHeight()};
}

const ImageStore::Texture* ImageStore::GetSvg(const std::string& path, Vector2i size) {
    if (!render_ || size.x <= 0 || size.y <= 0) {
        return nullptr;
    }
    // The size is part of the key: one path drawn at 32x32 and at 64x64 has two textures but
    // shares one document.
    const auto key = std::make_tuple(path, size.x, size.y);
    auto it = svg_textures_.find(key);
    if (it == svg_textures_.end()) {
        Entry entry;
        const Document& document = FindDocument(path);
        // A document that did not load was already reported by FindDocument; here it just leaves
        // the entry without a texture.
        if (document.svg) {
            std::vector<uint8_t> rgba;
            std::string detail;
            const ImageError error = document.svg->Rasterise(size.x, size.y, rgba, detail);
            Texture texture{0, size};
            if (error != ImageError::None) {
                Report(path, error, std::move(detail));
            } else if (!render_->GenerateTexture(texture.handle, rgba.data(), size) || texture.handle == 0) {
                Report(path, ImageError::TextureRefused);
            } else {
                entry.texture = texture;
            }
        }
        it = svg_textures_.emplace(key, entry).first;
    }
    it->second.used = true;
    // Marks the document as used even when the texture was found. Otherwise Sweep would drop it
    // while its texture lives on, and the next change of size would read and parse the file again.
    FindDocument(path);
    return it->second.texture ? &*it->second.texture : nullptr;
}

// Handles 0 and 1 are not passed to the render interface. The entry itself is unchanged, so
// callers must erase it afterwards or the handle would be released twice.
void ImageStore::Release(const Entry& entry) {
    if (render_ && entry.texture && entry.texture->handle > 1) {
        render_->ReleaseTexture(entry.texture->handle);
    }
}

// An entry used this frame loses its mark and survives; if no lookup sets the mark again, the next
// Sweep releases it. Two sweeps in a row without lookups therefore empty the store.
void ImageStore::Sweep() {
    const auto sweep = [this](auto& entries) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!it->second.used) {
                Release(it->second);
                it = entries.erase(it);
            } else {
                it->second.used = false;
                ++it;
            }
        }
    };
    sweep(images_);
    sweep(svg_textures_);
    for (auto it = svg_documents_.begin(); it != svg_documents_.end();) {
        if (!it->second.used) {
            it = svg_documents_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

void ImageStore::ReleaseAll() {
    for (const auto& [source, entry] : images_) {
        Release(entry);
    }
    for (const auto& [key, entry] : svg_textures_) {
        Release(entry);
    }
    images_.clear();
    svg_textures_.clear();
    svg_documents_.clear();
}

// Failed entries are in the maps too, so the map sizes would count too many.
int ImageStore::GetTextureCount() const {
    int count = 0;
    for (const auto& [source, entry] : images_) {
        count += entry.texture ? 1 : 0;
    }
    for (const auto& [key, entry] : svg_textures_) {
        count += entry.texture ? 1 : 0;
    }
    return count;
}

} // namespace xlateui::doc
