// The host half of the file dialogs: what a thread needs before it shows
// one. One implementation per host; the dialogs are the platform layer's.
#pragma once

#include <string>

namespace Glint {

bool hostInitializeFileDialogs(std::string& error);
void hostShutdownFileDialogs();

} // namespace Glint
