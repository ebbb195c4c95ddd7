#include "utilities/file_dialog_host.h"

namespace Glint {

// zenity runs as a child process: nothing to prepare on the thread.
bool hostInitializeFileDialogs(std::string&) {
    return true;
}

void hostShutdownFileDialogs() {}

} // namespace Glint
