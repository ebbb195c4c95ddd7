// The textures of a context's "img" and "svg" elements. An img names a
// source that the render interface loads (LoadTexture) once; an svg names a
// file rasterised by librsvg at the size it is drawn, once per size. Every
// texture no element asked for during a frame is released at its end, and
// a source that fails is reported once and draws nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

enum class ImageError {
    None,
    LoadRefused,    // LoadTexture failed
    FileUnreadable, // missing, not a regular file, or a read error
    FileTooLarge,   // past kMaxSvgFileBytes
    Malformed,      // librsvg could not parse it
    RasterFailed,   // librsvg could not draw it
    SizeTooLarge,   // a side past kMaxSvgPixels
    TextureRefused, // GenerateTexture failed
};
std::string_view GetImageErrorText(ImageError error);

struct ImageReport {
    std::string source; // the img's source name or the svg's path
    ImageError error = ImageError::None;
    std::string detail; // librsvg's message, when it gave one
};
// "source: text" and the detail in parentheses.
std::string FormatImageReport(const ImageReport& report);

// A parsed SVG file (librsvg's handle), private to the store.
class SvgDocument;

// Straight-alpha RGBA8 rows, top to bottom, from cairo's premultiplied
// native-order ARGB32 (stride in bytes).
void UnpremultiplyArgb32(const uint8_t* argb, int width, int height, int stride, std::vector<uint8_t>& rgba);

class ImageStore {
public:
    static constexpr uint64_t kMaxSvgFileBytes = 16u << 20;
    static constexpr int kMaxSvgPixels = 4096;

    struct Texture {
        TextureHandle handle = 0;
        Vector2i dimensions;
    };

    explicit ImageStore(RenderInterfaceCompatibility* render_interface = nullptr);
    ~ImageStore();
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // The texture of a source name, loaded at the first request; null when
    // there is no render interface or the load failed.
    const Texture* GetImage(const std::string& source);
    // The file's own size in pixels (its width and height, else its view
    // box); nullopt when it cannot be read or parsed.
    std::optional<Vector2f> GetSvgSize(const std::string& path);
    // The file drawn at that size; null when it fails or the size is empty.
    const Texture* GetSvg(const std::string& path, Vector2i size);

    // Releases what nobody asked for since the last sweep.
    void Sweep();
    // Releases every texture through the render interface.
    void ReleaseAll();

    const std::vector<ImageReport>& GetReports() const { return reports_; }
    int GetTextureCount() const;

private:
    struct Entry {
        std::optional<Texture> texture; // nullopt: failed
        bool used = true;
    };
    struct Document {
        std::shared_ptr<SvgDocument> svg; // null: failed
        bool used = true;
    };

    Document& FindDocument(const std::string& path);
    void Report(const std::string& source, ImageError error, std::string detail = {});
    void Release(const Entry& entry);

    RenderInterfaceCompatibility* render_;
    std::map<std::string, Entry, std::less<>> images_;
    std::map<std::tuple<std::string, int, int>, Entry> svg_textures_;
    std::map<std::string, Document, std::less<>> svg_documents_;
    std::set<std::string, std::less<>> reported_;
    std::vector<ImageReport> reports_;
};

} // namespace xlateui::doc
