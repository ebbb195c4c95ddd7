/*
 * Creates the Glint renderer context for the runtime and logs the steps around it, so that a
 * failed start can be traced in stderr.
 */
#include "render_context.h"

#include <cstdio>
#include <exception>

#include "glint/glint_context.h"

namespace brx {

std::unique_ptr<kestrel::renderer::RendererContext> create_render_context(uint8_t* rdram, kestrel::WindowHandle window,
                                                                          bool developer_mode) {
    std::fprintf(stderr, "[brx] create_render_context (Glint)...\n");
    std::unique_ptr<kestrel::renderer::RendererContext> context;
    try {
        // The context comes back through the first argument, and ownership then passes to the
        // caller.
        xlateui::renderer::create_glint_context(context, rdram, window, 0, developer_mode);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[brx] render context EXCEPTION: %s\n", e.what());
        // A bare throw passes on the original exception with its type intact; the handlers only
        // log it.
        throw;
    } catch (...) {
        std::fprintf(stderr, "[brx] render context UNKNOWN exception\n");
        throw;
    }
    std::fprintf(stderr, "[brx] create_render_context done (ctx=%p)\n", static_cast<void*>(context.get()));
    return context;
}

} // namespace brx
