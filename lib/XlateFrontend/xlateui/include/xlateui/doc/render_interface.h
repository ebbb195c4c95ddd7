// What painting asks of a renderer: indexed triangles of 20-byte vertices,
// a scissor rectangle, textures and a transform.
#pragma once

#include <string>

#include "xlateui/doc/types.h"

namespace xlateui::doc {

struct Vertex {
    Vector2f position;
    Colourb colour; // straight alpha
    Vector2f tex_coord;
};
static_assert(sizeof(Vertex) == 20);

// Texture 0 is no texture (drawn as opaque white).
class RenderInterfaceCompatibility {
public:
    virtual ~RenderInterfaceCompatibility() = default;

    virtual void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                TextureHandle texture, const Vector2f& translation) = 0;
    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(int x, int y, int width, int height) = 0;
    virtual bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions,
                             const std::string& source) = 0;
    virtual bool GenerateTexture(TextureHandle& texture_handle, const unsigned char* source,
                                 const Vector2i& source_dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    // Null restores the identity.
    virtual void SetTransform(const Matrix4f* transform) = 0;
};

} // namespace xlateui::doc
