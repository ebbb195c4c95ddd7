#include "utilities/file_dialog_host.h"

#include <shobjidl.h>
#include <windows.h>

#include <string>
#include <vector>

namespace Glint {

namespace {

thread_local bool t_comInitializedHere = false;

std::wstring wideOf(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    }
    return wide;
}

// "png,dds" -> "*.png;*.dds"; an empty list matches everything.
std::wstring specOf(const std::string& patterns) {
    std::wstring spec;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(',', start);
        if (end == std::string::npos) {
            end = patterns.size();
        }
        std::string item = patterns.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) {
            spec += (spec.empty() ? L"*." : L";*.") + wideOf(item);
        }
        start = end + 1;
    }
    return spec.empty() ? L"*.*" : spec;
}

template <typename T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

std::filesystem::path showDialog(IFileDialog* dialog, FileDialogKind kind, std::span<const FileFilter> filters) {
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options))) {
        return {};
    }
    options |= FOS_FORCEFILESYSTEM;
    if (kind == FileDialogKind::PickFolder) {
        options |= FOS_PICKFOLDERS;
    }
    if (FAILED(dialog->SetOptions(options))) {
        return {};
    }
    // The strings stay alive until Show returns.
    std::vector<std::wstring> names;
    std::vector<std::wstring> specs;
    std::vector<COMDLG_FILTERSPEC> items;
    names.reserve(filters.size());
    specs.reserve(filters.size());
    for (const FileFilter& filter : filters) {
        names.push_back(wideOf(filter.name));
        specs.push_back(specOf(filter.patterns));
        items.push_back({names.back().c_str(), specs.back().c_str()});
    }
    if (!items.empty() && FAILED(dialog->SetFileTypes(static_cast<UINT>(items.size()), items.data()))) {
        return {};
    }
    // Cancelling comes back as HRESULT_FROM_WIN32(ERROR_CANCELLED).
    if (FAILED(dialog->Show(nullptr))) {
        return {};
    }
    Released<IShellItem> item;
    if (FAILED(dialog->GetResult(&item.object))) {
        return {};
    }
    PWSTR path = nullptr;
    if (FAILED(item.object->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) {
        return {};
    }
    std::filesystem::path chosen(path);
    CoTaskMemFree(path);
    return chosen;
}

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

std::filesystem::path hostShowFileDialog(FileDialogKind kind, std::span<const FileFilter> filters) {
    const CLSID& dialogClass = kind == FileDialogKind::SaveFile ? CLSID_FileSaveDialog : CLSID_FileOpenDialog;
    const IID& dialogInterface = kind == FileDialogKind::SaveFile ? IID_IFileSaveDialog : IID_IFileOpenDialog;
    Released<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(dialogClass, nullptr, CLSCTX_INPROC_SERVER, dialogInterface,
                                reinterpret_cast<void**>(&dialog.object)))) {
        return {};
    }
    return showDialog(dialog.object, kind, filters);
}

} // namespace Glint
