#include "platform/platform.h"
#include "windows_text.h"

#include <objbase.h>
#include <shobjidl.h>

namespace platform {

namespace {

template <typename T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

std::string hresult_text(const char* step, HRESULT result) {
    return std::string(step) + ": " + windows::system_error_text(static_cast<DWORD>(result));
}

FileChoice show(std::filesystem::path& chosen, std::string& error) {
    Released<IFileOpenDialog> dialog;
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(&dialog.object));
    if (FAILED(result)) {
        error = hresult_text("no file dialog", result);
        return FileChoice::Failed;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog.object->GetOptions(&options))) {
        dialog.object->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
    }
    result = dialog.object->Show(nullptr);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return FileChoice::Cancelled;
    }
    if (FAILED(result)) {
        error = hresult_text("the file dialog failed", result);
        return FileChoice::Failed;
    }
    Released<IShellItem> item;
    result = dialog.object->GetResult(&item.object);
    if (FAILED(result)) {
        error = hresult_text("no chosen file", result);
        return FileChoice::Failed;
    }
    PWSTR path = nullptr;
    result = item.object->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(result) || path == nullptr) {
        CoTaskMemFree(path);
        error = hresult_text("no path for the chosen file", result);
        return FileChoice::Failed;
    }
    chosen = std::filesystem::path(path);
    CoTaskMemFree(path);
    return FileChoice::Chosen;
}

} // namespace

FileChoice choose_file_to_open(std::filesystem::path& chosen, std::string& error) {
    // The dialog needs COM on this thread; a thread already in another
    // apartment keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const FileChoice choice = show(chosen, error);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return choice;
}

} // namespace platform
