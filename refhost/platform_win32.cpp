/*
 * Implements the same platform layer on the Windows API, so a program links either this or the
 * POSIX version. Paths are UTF-8 inside the host and pass through Widen on their way to the
 * wide-character calls, and Narrow brings the program's path back.
 */
#include "refhost/file_names.h"
#include "refhost/module_library.h"

#include <cerrno>
#include <cstring>

#include <windows.h>

namespace refhost::platform {

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    // The first call only measures and the second fills. The length is passed explicitly, so n
    // counts no terminator. Empty input returns early because the API treats a length of 0 as an
    // error, and a failed conversion gives an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

void* OpenLibrary(const std::string& path, std::string* error) {
    HMODULE handle = LoadLibraryW(Widen(path).c_str());
    if (handle == nullptr && error != nullptr)
        *error = "LoadLibrary failed with error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(handle);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
    if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::string ProgramPath() {
    // Long paths: the buffer grows until the whole name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, &buffer[0], static_cast<DWORD>(buffer.size()));
        if (n == 0) return ".";
        // A name that does not fit is cut and n equals the buffer size, so only a smaller n means
        // the whole path. The buffer then doubles: 260, 520, 1040.
        if (n < buffer.size()) return Narrow(buffer.substr(0, n));
        buffer.resize(buffer.size() * 2);
    }
}

char PathSeparator() { return '\\'; }

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(Widen(path).c_str(), Widen(mode).c_str());
}

std::FILE* OpenFile(const std::string& path, const char* mode, FileNames names) {
    // Names not marked as UTF-8 go to the narrow fopen unconverted.
    return names == FileNames::kUtf8 ? OpenFile(path, mode) : std::fopen(path.c_str(), mode);
}

// Reads errno, which the C runtime's open calls set, so ask before another call changes it.
std::string LastFileError() { return std::strerror(errno); }

}  // namespace refhost::platform
