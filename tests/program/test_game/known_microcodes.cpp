// The program test build's renderer knows the test game's graphics
// microcodes as the game's family, so the frames the game builds are drawn
// as the game's own would be. The link wraps the program's renderer factory
// (--wrap in this folder's CMakeLists.txt); the shipped program has no
// such step and knows only the microcodes it ships with.
//
// Drawing the synthetic game's frames costs several times its game frames, so
// only runs that look at the picture ask for it (BRX_TEST_DRAW_FRAMES); the
// walks through the menus and matches run undrawn, as fast as before.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xxhash.h>

#include "application/application.h"
#include "glint/glint_context.h"
#include "interpreter/interpreter.h"
#include "interpreter/ucode_database.h"
#include "interpreter_fixture.h"
#include "kestrel/renderer_context.h"
#include "render_context.h"
#include "test_microcodes.h"

namespace brx::test {
namespace {

struct KnownRows {
    const Glint::GBIDescriptor* build = nullptr;
    std::vector<Glint::UCodeHashRow> text, data;
};

uint64_t segment_hash(const TestMicrocode& m, bool data) {
    const uint32_t bytes = data ? kTestMicrocodeDataBytes : kTestMicrocodeTextBytes;
    std::vector<uint8_t> segment(bytes);
    for (uint32_t i = 0; i < bytes; i++) {
        segment[i] = microcode_byte(m, data, i);
    }
    return XXH3_64bits(segment.data(), segment.size());
}

const KnownRows& known_rows() {
    static const KnownRows rows = [] {
        KnownRows r;
        for (const Glint::GBIDescriptor& d : Glint::ucodeDescriptors()) {
            if (std::strcmp(d.name, kTestMicrocodeBuild) == 0) {
                r.build = &d;
            }
        }
        // Rows are sorted by size; both microcodes hash prefixes of one size.
        for (const TestMicrocode& m : kTestMicrocodes) {
            r.text.push_back({kTestMicrocodeTextBytes, segment_hash(m, false), {&r.build, 1}});
            r.data.push_back({kTestMicrocodeDataBytes, segment_hash(m, true), {&r.build, 1}});
        }
        return r;
    }();
    return rows;
}

} // namespace
} // namespace brx::test

using RendererContextPointer = std::unique_ptr<kestrel::renderer::RendererContext>;

extern "C" RendererContextPointer
__real__ZN3brx21create_render_contextEPhN7kestrel12WindowHandleEb(uint8_t* rdram, kestrel::WindowHandle window,
                                                                  bool developer_mode);

extern "C" RendererContextPointer
__wrap__ZN3brx21create_render_contextEPhN7kestrel12WindowHandleEb(uint8_t* rdram, kestrel::WindowHandle window,
                                                                  bool developer_mode) {
    RendererContextPointer context =
        __real__ZN3brx21create_render_contextEPhN7kestrel12WindowHandleEb(rdram, window, developer_mode);
    auto* glint = dynamic_cast<xlateui::renderer::GlintContext*>(context.get());
    if (std::getenv("BRX_TEST_DRAW_FRAMES") == nullptr) {
        return context;
    }
    const brx::test::KnownRows& rows = brx::test::known_rows();
    if (glint != nullptr && glint->is_valid() && rows.build != nullptr) {
        Glint::test::GBIManagerRows::install(glint->application->interpreter->gbiManager(), rows.text, rows.data);
    }
    return context;
}
