/*
 * Shows the Windows file dialogs through COM and turns the user's choice into file-system paths.
 * The two public functions enter a single-threaded apartment on the calling thread, run show or
 * show_multiple, and leave the apartment afterwards. Those helpers create the dialog, set its
 * options, block in Show and read the result through item_path. Failures come back as
 * FileChoice::Failed with a text in `error`; a cancelled dialog is reported apart from them and
 * leaves `error` alone.
 */
#include "platform/platform.h"
#include "windows_text.h"

#include <objbase.h>
#include <shobjidl.h>

#include <utility>
#include <vector>

namespace platform {

namespace {

// Holds one COM reference and releases it at the end of the scope, so the early returns below need
// no cleanup of their own. A null pointer, left by a call that failed, is skipped.
template <typename T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

// The cast keeps the bits of the HRESULT, so 0x80070005 is looked up as it stands and printed as
// error 2147942405.
std::string hresult_text(const char* step, HRESULT result) {
    return std::string(step) + ": " + windows::system_error_text(static_cast<DWORD>(result));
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
    // The path copies the characters, so the shell's buffer can be freed right after.
    out = std::filesystem::path(path);
    CoTaskMemFree(path);
    return true;
}

// "png,dds" -> "*.png;*.dds"; an empty list matches everything.
std::wstring spec_of(const std::string& patterns) {
    std::wstring spec;
    for (const std::string& extension : filter_extensions(patterns)) {
        // The separator goes in front of each extension but the first, so the list never ends in a
        // stray semicolon.
        spec += (spec.empty() ? L"*." : L";*.") + windows::utf8_to_wide(extension);
    }
    return spec.empty() ? L"*.*" : spec;
}

// The dialog's options and type list; false with `error` set.
bool set_up(IFileDialog* dialog, FileDialogKind kind, std::span<const FileFilter> filters,
            std::vector<std::wstring>& texts, std::string& error) {
    FILEOPENDIALOGOPTIONS options = 0;
    // Starting from the dialog's own options keeps its defaults, such as the overwrite prompt of a
    // save dialog.
    HRESULT result = dialog->GetOptions(&options);
    if (SUCCEEDED(result)) {
        // Limits the choice to items with a file-system path, which item_path asks for later.
        options |= FOS_FORCEFILESYSTEM;
        options |= kind == FileDialogKind::PickFolder ? FOS_PICKFOLDERS : 0;
        options |= kind == FileDialogKind::OpenFile ? FOS_FILEMUSTEXIST : 0;
        result = dialog->SetOptions(options);
    }
    if (FAILED(result)) {
        error = hresult_text("the file dialog's options", result);
        return false;
    }
    // The texts live until the dialog closes.
    texts.reserve(2 * filters.size());
    std::vector<COMDLG_FILTERSPEC> items;
    for (const FileFilter& filter : filters) {
        texts.push_back(windows::utf8_to_wide(filter.name));
        texts.push_back(spec_of(filter.patterns));
        // The name and the pattern are the last two texts. The items keep bare pointers into them,
        // which hold only because of the reserve above: if the vector grew, short strings, stored
        // inside the string object, would move.
        items.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    // Without filters the call is skipped and the dialog keeps its default of no type list.
    if (!items.empty() && FAILED(result = dialog->SetFileTypes(static_cast<UINT>(items.size()), items.data()))) {
        error = hresult_text("the file dialog's types", result);
        return false;
    }
    return true;
}

// Runs one dialog for a single path. `chosen` is written only when item_path succeeds, so a cancel
// or failure leaves the caller's value as it was.
FileChoice show(FileDialogKind kind, std::span<const FileFilter> filters, std::filesystem::path& chosen,
                std::string& error) {
    const bool save = kind == FileDialogKind::SaveFile;
    Released<IFileDialog> dialog;
    // Both interfaces derive from IFileDialog, so either one can be held and used through the base
    // pointer.
    HRESULT result =
        CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                         save ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog.object));
    if (FAILED(result)) {
        error = hresult_text("no file dialog", result);
        return FileChoice::Failed;
    }
    std::vector<std::wstring> texts;
    if (!set_up(dialog.object, kind, filters, texts, error)) {
        return FileChoice::Failed;
    }
    result = dialog.object->Show(nullptr);
    // A cancel arrives as a failing HRESULT, so it has to be told apart before the general FAILED
    // check.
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
    return item_path(item.object, chosen, error) ? FileChoice::Chosen : FileChoice::Failed;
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
    // `result` is assigned again inside the condition so that the error text describes whichever
    // of the two calls failed.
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
    // The caller's list is replaced only once every item has given a path; a failure halfway
    // leaves it untouched.
    chosen = std::move(paths);
    return FileChoice::Chosen;
}

} // namespace

FileChoice choose_files_to_open(std::vector<std::filesystem::path>& chosen, std::vector<std::string>& /*unusable*/,
                                std::string& error) {
    // COM as for the single-file dialog.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const FileChoice choice = show_multiple(chosen, error);
    // S_FALSE, from a thread already in such an apartment, counts as success and needs its
    // matching CoUninitialize. A failed call, such as RPC_E_CHANGED_MODE, must not be matched by
    // one.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return choice;
}

FileChoice choose_path(FileDialogKind kind, std::span<const FileFilter> filters, std::filesystem::path& chosen,
                       std::string& error) {
    // The dialog needs COM on this thread; a thread already in another
    // apartment keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const FileChoice choice = show(kind, filters, chosen, error);
    // The Released objects inside show are gone by now, which matters because COM interfaces must
    // be released before the apartment closes.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    return choice;
}

} // namespace platform
