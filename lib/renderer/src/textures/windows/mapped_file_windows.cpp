/*
 * Maps a whole file read-only into memory through three Win32 objects, acquired in the order file
 * handle, mapping, view. Each is stored in its member once it is known to be valid, so a failing
 * step of open() can call close(), which releases just what was reached. close() also nulls the
 * members, so it can run repeatedly.
 */
#include <windows.h>

#include <cstdio>
#include <string>

#include "textures/mapped_file.h"

namespace Glint {

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null, so the handle stays in a
    // local until checked: close() tests `file` against null.
    if (opened == INVALID_HANDLE_VALUE) {
        const std::u8string name = path.u8string();
        std::fprintf(stderr, "CreateFileW for %s failed with error %lu.\n", reinterpret_cast<const char*>(name.c_str()),
                     GetLastError());
        return false;
    }
    file = opened;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(opened, &size)) {
        std::fprintf(stderr, "GetFileSizeEx failed with error %lu.\n", GetLastError());
        close();
        return false;
    }
    // Two zero sizes take the file's current length. An empty file fails here, as Windows cannot
    // map zero bytes.
    mapping = CreateFileMappingW(opened, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        std::fprintf(stderr, "CreateFileMappingW failed with error %lu.\n", GetLastError());
        close();
        return false;
    }
    view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
    if (view == nullptr) {
        std::fprintf(stderr, "MapViewOfFile failed with error %lu.\n", GetLastError());
        close();
        return false;
    }
    fileSize = uint64_t(size.QuadPart);
    return true;
}

void MappedFile::close() {
    if (view != nullptr) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
    fileSize = 0;
    if (mapping != nullptr) {
        CloseHandle(mapping);
        mapping = nullptr;
    }
    if (file != nullptr) {
        CloseHandle(file);
        file = nullptr;
    }
}

} // namespace Glint
