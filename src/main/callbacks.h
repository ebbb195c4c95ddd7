// The callback records main hands to the runtime, built in one place so a
// test can read what each slot holds.
#pragma once

#include "glint/glint_context.h"
#include "kestrel/callbacks.h"
#include "xlate/rsp_dispatch.h"

namespace brx {

struct CallbackRecords {
    xlate::rsp::callbacks rsp{};
    kestrel::renderer::callbacks renderer{};
    kestrel::audio_callbacks audio{};
    kestrel::input_callbacks input{};
    kestrel::gfx_callbacks gfx{};
    kestrel::events_callbacks events{};
    kestrel::error_handling_callbacks errors{};
    kestrel::threads_callbacks threads{};
    // Not the runtime's: main stores these before the Gfx Thread makes the
    // renderer context.
    xlateui::renderer::ContextCallbacks context{};
};

CallbackRecords make_callback_records();

} // namespace brx
