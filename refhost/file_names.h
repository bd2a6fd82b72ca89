// Files named by UTF-8 paths, so that every name works on every platform:
// on Windows through the wide (UTF-16) file functions.
#pragma once

#include <cstdio>
#include <string>

namespace refhost::platform {

// std::fopen for a UTF-8 name.
std::FILE* OpenFile(const std::string& path, const char* mode);
// The C library's last file error (errno), in words.
std::string LastFileError();

#if defined(_WIN32)
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
#endif

}  // namespace refhost::platform
