// What the tests' texture decoder stand-in tells them.
#pragma once

namespace xlateui::test {

// Calls of decode_ui_texture so far.
extern int g_standin_decodes;

} // namespace xlateui::test
