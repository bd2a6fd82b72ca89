// How the reference host names files. The module takes the paths it is given
// (WriteToFile) in the C library's narrow encoding, the ANSI code page on
// Windows, so paths shared with it are opened that way. A host program that
// hands the module no path may name every file in UTF-8 instead, so that
// every name works: on Windows through the wide (UTF-16) file functions.
#pragma once

#include <cstdio>
#include <string>

namespace refhost::platform {

enum class FileNames { kNarrow, kUtf8 };

// std::fopen for a UTF-8 name.
std::FILE* OpenFile(const std::string& path, const char* mode);
// std::fopen, or OpenFile for kUtf8.
std::FILE* OpenFile(const std::string& path, const char* mode, FileNames names);
// The C library's last file error (errno), in words.
std::string LastFileError();

#if defined(_WIN32)
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
#endif

}  // namespace refhost::platform
