#include "tool/platform.h"

#include <algorithm>
#include <cstdio>

#include <io.h>
#include <windows.h>

namespace tool::platform {

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

unsigned ProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

void SleepMilliseconds(unsigned ms) { Sleep(ms); }

namespace {
struct ThreadStart {
    const std::function<void(unsigned)>* work;
    unsigned index;
};
DWORD WINAPI ThreadMain(LPVOID parameter) {
    auto* start = static_cast<ThreadStart*>(parameter);
    (*start->work)(start->index);
    return 0;
}
}  // namespace

void RunThreads(unsigned count, const std::function<void(unsigned)>& work) {
    std::vector<ThreadStart> starts(count);
    std::vector<HANDLE> threads;
    for (unsigned i = 1; i < count; ++i) {
        starts[i] = {&work, i};
        HANDLE thread = CreateThread(nullptr, 0, &ThreadMain, &starts[i], 0, nullptr);
        if (thread != nullptr) {
            threads.push_back(thread);
        } else {
            work(i);  // no thread to be had: do that share here
        }
    }
    work(0);
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

bool IsDirectory(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ListFiles(const std::string& folder, std::vector<std::string>* names) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names->push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names->begin(), names->end());
    return true;
}

bool MakeOneDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool MoveReplacing(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

char PathSeparator() { return '\\'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace tool::platform

namespace tool::platform {
unsigned long ProcessId() { return GetCurrentProcessId(); }
}  // namespace tool::platform
