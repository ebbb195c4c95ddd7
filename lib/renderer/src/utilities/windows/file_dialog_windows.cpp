#include "utilities/file_dialog_host.h"

#include <objbase.h>
#include <windows.h>

namespace Glint {

namespace {

thread_local bool t_comInitializedHere = false;

} // namespace

bool hostInitializeFileDialogs(std::string& error) {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (SUCCEEDED(result)) {
        t_comInitializedHere = true;
        return true;
    }
    // Someone set up this thread in another mode first; dialogs work there too.
    if (result == RPC_E_CHANGED_MODE) {
        return true;
    }
    error = "Failed to initialize COM.";
    return false;
}

void hostShutdownFileDialogs() {
    if (t_comInitializedHere) {
        CoUninitialize();
        t_comInitializedHere = false;
    }
}

} // namespace Glint
