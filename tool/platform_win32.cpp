#include "tool/platform.h"

#include "refhost/file_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace tool::platform {
namespace {

using refhost::platform::Narrow;
using refhost::platform::Widen;

// Win32 failures in the C library's terms, so that LastError speaks for both.
void KeepWin32Error() {
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: errno = EACCES; break;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: errno = EEXIST; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        default: errno = EIO; break;
    }
}

bool Checked(BOOL ok) {
    if (!ok) KeepWin32Error();
    return ok != 0;
}

// One argument of a command line by the rules of the C runtime: 2n
// backslashes before a quote are n backslashes and the quote toggles
// quoting, 2n + 1 are n and a literal quote. `wildcard` says whether a * or
// ? stood outside quotes.
std::wstring NextArgument(const wchar_t*& p, bool* wildcard) {
    std::wstring arg;
    bool quoted = false;
    *wildcard = false;
    while (*p != L'\0' && (quoted || (*p != L' ' && *p != L'\t'))) {
        size_t slashes = 0;
        while (*p == L'\\') ++slashes, ++p;
        if (*p == L'"') {
            arg.append(slashes / 2, L'\\');
            if (slashes % 2 == 1) {
                arg += L'"';
            } else if (quoted && p[1] == L'"') {
                arg += L'"';
                ++p;
            } else {
                quoted = !quoted;
            }
            ++p;
            continue;
        }
        arg.append(slashes, L'\\');
        if (*p == L'\0') break;
        if (!quoted && (*p == L'*' || *p == L'?')) *wildcard = true;
        arg += *p++;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return arg;
}

// The files a pattern names (wildcards in its last part), sorted; the
// pattern itself when none match, as a shell leaves it.
std::vector<std::string> Expand(const std::wstring& pattern) {
    const size_t cut = pattern.find_last_of(L"\\/");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : pattern.substr(0, cut + 1);
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(Narrow(folder + name));
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back(Narrow(pattern));
    return names;
}

}  // namespace

std::vector<std::string> Arguments(int, char**) {
    // Messages name files in UTF-8; the console shows them as such.
    SetConsoleOutputCP(CP_UTF8);
    const wchar_t* p = GetCommandLineW();
    // The program's own name: up to the next quote if quoted, else a blank.
    if (*p == L'"') {
        ++p;
        while (*p != L'\0' && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    std::vector<std::string> args;
    while (*p != L'\0') {
        bool wildcard = false;
        const std::wstring arg = NextArgument(p, &wildcard);
        if (wildcard) {
            for (std::string& name : Expand(arg)) args.push_back(std::move(name));
        } else {
            args.push_back(Narrow(arg));
        }
    }
    return args;
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

int StderrColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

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

FileKind KindOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return FileKind::kMissing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::kDirectory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::kOther;
    return FileKind::kRegular;
}

bool IsReadOnly(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool ListFiles(const std::string& folder, std::vector<std::string>* names) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Widen(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return Checked(FALSE);
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names->push_back(Narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names->begin(), names->end());
    return true;
}

bool MakeOneDirectory(const std::string& path) { return Checked(CreateDirectoryW(Widen(path).c_str(), nullptr)); }

bool MoveReplacing(const std::string& from, const std::string& to) {
    const std::wstring target = Widen(to);
    // A read-only target is replaced only when the caller has decided so.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(target.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    return Checked(MoveFileExW(Widen(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

bool RemoveFile(const std::string& path) { return Checked(DeleteFileW(Widen(path).c_str())); }

std::FILE* OpenFile(const std::string& path, const char* mode) { return refhost::platform::OpenFile(path, mode); }

std::string LastError() { return std::strerror(errno); }

char PathSeparator() { return '\\'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* error) {
    _setmode(_fileno(stdin), _O_BINARY);
    bytes->clear();
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    if (std::ferror(stdin)) {
        *error = std::string("cannot read standard input: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* error) {
    _setmode(_fileno(stdout), _O_BINARY);
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
        *error = std::string("cannot write standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

void (*onInterrupt)(bool) = nullptr;
LONG interruptions = 0;

// Runs on a thread the system starts for each event. The first lets the run
// stop by itself within the grace period (the system ends a process whose
// console closes a few seconds after this returns); a later one, or the
// end of the grace period, forces the end.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT &&
        event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT)
        return FALSE;
    if (InterlockedIncrement(&interruptions) > 1) onInterrupt(true);
    onInterrupt(false);
    Sleep(kInterruptGraceMs);
    onInterrupt(true);
    return TRUE;
}

}  // namespace

void WatchInterruptions(void (*interrupted)(bool force)) {
    onInterrupt = interrupted;
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

int InterruptedStatus() { return static_cast<int>(0xC000013AL); }  // STATUS_CONTROL_C_EXIT

void ExitNow(int status) {
    // No library detaches: a worker may hold a lock they would wait for.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) Sleep(INFINITE);
}

}  // namespace tool::platform
