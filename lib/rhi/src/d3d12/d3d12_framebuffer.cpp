/*
 * Turns a framebuffer description into Direct3D 12 render-target and depth-stencil views. The
 * constructor first takes the descriptors it needs from the device's two heaps in one step, then
 * works out which mip and layers an attachment covers, translates that into a view description and
 * writes the view into its descriptor. The indices taken are kept so that the destructor can hand
 * them back, which means the device must outlive the framebuffer. Textures are only pointed to,
 * not owned.
 */
#include "d3d12/d3d12_framebuffer.h"

#include "d3d12/d3d12_descriptor_heap.h"
#include "d3d12/d3d12_device.h"
#include "d3d12/d3d12_resources.h"
#include "d3d12/portable/d3d12_translation.h"

namespace strata {

namespace {

// What a target view covers, from a view or from the whole texture.
struct TargetShape {
    RenderTextureViewDimension dimension = RenderTextureViewDimension::TEXTURE_2D;
    uint32_t mipSlice = 0;
    uint32_t arrayIndex = 0;
    uint32_t arraySize = 1;
};

// Without a view the result is mip 0 and all array layers of the texture, with a dimension derived
// from the texture's own. A texture that is neither 1D nor 3D is handled as 2D.
TargetShape shapeOf(const D3D12Texture* texture, const D3D12TextureView* view) {
    TargetShape shape;
    if (view) {
        // Taken as described, without clamping.
        shape.dimension = view->desc().dimension;
        shape.mipSlice = view->desc().mipSlice;
        shape.arrayIndex = view->desc().arrayIndex;
        shape.arraySize = view->desc().arraySize;
        return shape;
    }
    switch (texture->desc().dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        shape.dimension = RenderTextureViewDimension::TEXTURE_1D;
        break;
    case RenderTextureDimension::TEXTURE_3D:
        shape.dimension = RenderTextureViewDimension::TEXTURE_3D;
        break;
    default:
        shape.dimension = RenderTextureViewDimension::TEXTURE_2D;
        break;
    }
    shape.arraySize = texture->desc().arraySize;
    return shape;
}

// The choice between plain and array views follows the texture's layer count, not the view's. For
// a six-layer 2D texture and a view with arrayIndex 3 and arraySize 1, the result is a
// TEXTURE2DARRAY view with first slice 3 and size 1; a plain TEXTURE2D view has no slice field and
// could not reach layer 3.
D3D12_RENDER_TARGET_VIEW_DESC renderTargetViewOf(const D3D12Texture* texture, const TargetShape& shape,
                                                 DXGI_FORMAT format) {
    D3D12_RENDER_TARGET_VIEW_DESC desc = {};
    desc.Format = format;
    const bool layered = texture->desc().arraySize >= 2;
    const bool multisampled = texture->desc().multisampling.sampleCount >= 2;
    switch (shape.dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        if (layered) {
            desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE1DARRAY;
            desc.Texture1DArray = {shape.mipSlice, shape.arrayIndex, shape.arraySize};
        } else {
            desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE1D;
            desc.Texture1D.MipSlice = shape.mipSlice;
        }
        break;
    case RenderTextureViewDimension::TEXTURE_3D:
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
        // The last two numbers are the first depth slice and the slice count, so the view covers
        // depth slice 0 of the chosen mip; arrayIndex and arraySize play no part here.
        desc.Texture3D = {shape.mipSlice, 0, 1};
        break;
    default:
        // Multisampled views carry no mip field, since such textures have a single mip level, so
        // shape.mipSlice is dropped.
        if (multisampled) {
            if (layered) {
                desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY;
                desc.Texture2DMSArray = {shape.arrayIndex, shape.arraySize};
            } else {
                desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
            }
        } else if (layered) {
            desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
            desc.Texture2DArray = {shape.mipSlice, shape.arrayIndex, shape.arraySize, 0};
        } else {
            desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
            desc.Texture2D = {shape.mipSlice, 0};
        }
        break;
    }
    return desc;
}

D3D12_DEPTH_STENCIL_VIEW_DESC depthStencilViewOf(const D3D12Texture* texture, const TargetShape& shape,
                                                 DXGI_FORMAT format, bool readOnly) {
    D3D12_DEPTH_STENCIL_VIEW_DESC desc = {};
    // A depth view needs a typed format, so this typeless one is replaced with its depth-stencil
    // counterpart; other formats pass through unchanged.
    desc.Format = format == DXGI_FORMAT_R32G8X24_TYPELESS ? DXGI_FORMAT_D32_FLOAT_S8X24_UINT : format;
    desc.Flags = readOnly ? D3D12_DSV_FLAG_READ_ONLY_DEPTH : D3D12_DSV_FLAG_NONE;
    const bool layered = texture->desc().arraySize >= 2;
    const bool multisampled = texture->desc().multisampling.sampleCount >= 2;
    if (shape.dimension == RenderTextureViewDimension::TEXTURE_1D) {
        if (layered) {
            desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE1DARRAY;
            desc.Texture1DArray = {shape.mipSlice, shape.arrayIndex, shape.arraySize};
        } else {
            desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE1D;
            desc.Texture1D.MipSlice = shape.mipSlice;
        }
    } else if (multisampled) {
        if (layered) {
            desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY;
            desc.Texture2DMSArray = {shape.arrayIndex, shape.arraySize};
        } else {
            desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DMS;
        }
    } else if (layered) {
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2DARRAY;
        desc.Texture2DArray = {shape.mipSlice, shape.arrayIndex, shape.arraySize};
    } else {
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = shape.mipSlice;
    }
    return desc;
}

} // namespace

D3D12Framebuffer::D3D12Framebuffer(D3D12Device* device, const RenderFramebufferDesc& desc) : device_(device) {
    const auto* depthView = static_cast<const D3D12TextureView*>(desc.depthAttachmentView);
    // A depth view takes precedence and supplies the texture itself, so depthAttachment is read
    // only when no view is given. Color attachments differ: their texture comes from
    // colorAttachments even when a view is present.
    const auto* depth = depthView ? depthView->texture() : static_cast<const D3D12Texture*>(desc.depthAttachment);
    D3D12DescriptorHeapAllocator* rtvHeap = device_->renderTargetViewHeap();
    D3D12DescriptorHeapAllocator* dsvHeap = device_->depthStencilViewHeap();
    D3D12FramebufferDescriptors descriptors;
    // On failure the object stays as its initializers left it: size 0 by 0, empty vectors and
    // depthIndex_ at kNoDescriptor, so the destructor frees nothing.
    if (!d3d12TakeFramebufferDescriptors(rtvHeap->blocks(), dsvHeap->blocks(), desc.colorAttachmentsCount,
                                         depth != nullptr, descriptors)) {
        return;
    }

    for (uint32_t i = 0; i < desc.colorAttachmentsCount; i++) {
        const auto* texture = static_cast<const D3D12Texture*>(desc.colorAttachments[i]);
        // Both the view array and single entries in it may be null; a null entry selects the whole
        // texture and the texture's own format.
        const auto* view =
            desc.colorAttachmentViews ? static_cast<const D3D12TextureView*>(desc.colorAttachmentViews[i]) : nullptr;
        // The first color attachment sets the framebuffer's size; the depth attachment does so
        // only when there are no color attachments.
        if (i == 0) {
            width_ = texture->desc().width;
            height_ = texture->desc().height;
        }
        const uint32_t index = descriptors.colors[i];
        const DXGI_FORMAT format = DXGI_FORMAT(dxgiFormatOf(view ? view->desc().format : texture->desc().format));
        const D3D12_RENDER_TARGET_VIEW_DESC viewDesc = renderTargetViewOf(texture, shapeOf(texture, view), format);
        const D3D12_CPU_DESCRIPTOR_HANDLE handle = rtvHeap->getCPUHandleAt(index);
        device_->device()->CreateRenderTargetView(texture->resource(), &viewDesc, handle);
        // The three vectors grow in step, so position i in each refers to color attachment i.
        colorTextures_.push_back(texture);
        colorHandles_.push_back(handle);
        colorIndices_.push_back(index);
    }

    if (depth) {
        if (desc.colorAttachmentsCount == 0) {
            width_ = depth->desc().width;
            height_ = depth->desc().height;
        }
        const DXGI_FORMAT format =
            DXGI_FORMAT(dxgiFormatOf(depthView ? depthView->desc().format : depth->desc().format));
        const D3D12_DEPTH_STENCIL_VIEW_DESC viewDesc =
            depthStencilViewOf(depth, shapeOf(depth, depthView), format, desc.depthAttachmentReadOnly);
        depthHandle_ = dsvHeap->getCPUHandleAt(descriptors.depth);
        device_->device()->CreateDepthStencilView(depth->resource(), &viewDesc, depthHandle_);
        depthTexture_ = depth;
        depthIndex_ = descriptors.depth;
    }
}

D3D12Framebuffer::~D3D12Framebuffer() {
    // Each index goes back as a range of one, so the descriptors need not be adjacent in the heap.
    for (uint32_t index : colorIndices_) {
        device_->renderTargetViewHeap()->free(index, 1);
    }
    if (depthIndex_ != kNoDescriptor) {
        device_->depthStencilViewHeap()->free(depthIndex_, 1);
    }
}

} // namespace strata
