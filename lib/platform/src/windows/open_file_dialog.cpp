#include "platform/platform.h"
#include "windows_text.h"

#include <objbase.h>
#include <shobjidl.h>

#include <utility>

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

// The file-system path of a shell item, or false with `error` set.
bool item_path(IShellItem* item, std::filesystem::path& out, std::string& error) {
    PWSTR path = nullptr;
    const HRESULT result = item->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(result) || path == nullptr) {
        CoTaskMemFree(path);
        error = hresult_text("no path for the chosen file", result);
        return false;
    }
    out = std::filesystem::path(path);
    CoTaskMemFree(path);
    return true;
}

FileChoice show_multiple(std::vector<std::filesystem::path>& chosen, std::string& error) {
    Released<IFileOpenDialog> dialog;
    HRESULT result = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                      reinterpret_cast<void**>(&dialog.object));
    if (FAILED(result)) {
        error = hresult_text("no file dialog", result);
        return FileChoice::Failed;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    if (SUCCEEDED(dialog.object->GetOptions(&options))) {
        dialog.object->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST | FOS_ALLOWMULTISELECT);
    }
    result = dialog.object->Show(nullptr);
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) {
        return FileChoice::Cancelled;
    }
    if (FAILED(result)) {
        error = hresult_text("the file dialog failed", result);
        return FileChoice::Failed;
    }
    Released<IShellItemArray> items;
    result = dialog.object->GetResults(&items.object);
    DWORD count = 0;
    if (FAILED(result) || FAILED(result = items.object->GetCount(&count))) {
        error = hresult_text("no chosen files", result);
        return FileChoice::Failed;
    }
    std::vector<std::filesystem::path> paths;
    for (DWORD i = 0; i < count; i++) {
        Released<IShellItem> item;
        result = items.object->GetItemAt(i, &item.object);
        if (FAILED(result)) {
            error = hresult_text("no chosen file", result);
            return FileChoice::Failed;
        }
        std::filesystem::path path;
        if (!item_path(item.object, path, error)) {
            return FileChoice::Failed;
        }
        paths.push_back(std::move(path));
    }
    chosen = std::move(paths);
    return FileChoice::Chosen;
}

} // namespace

FileChoice choose_files_to_open(std::vector<std::filesystem::path>& chosen, std::vector<std::string>& /*unusable*/,
                                std::string& error) {
    // COM as for the single-file dialog.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const FileChoice choice = show_multiple(chosen, error);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return choice;
}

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
