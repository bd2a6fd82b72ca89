#include "tool/platform.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool::platform {

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

unsigned ProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

void SleepMilliseconds(unsigned ms) { usleep(ms * 1000u); }

void RunThreads(unsigned count, const std::function<void(unsigned)>& work) {
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < count; ++i) threads.emplace_back(work, i);
    work(0);
    for (std::thread& thread : threads) thread.join();
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ListFiles(const std::string& folder, std::vector<std::string>* names) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        struct stat info {};
        if (stat((folder + "/" + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names->push_back(name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

bool MakeOneDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool MoveReplacing(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

char PathSeparator() { return '/'; }
bool IsSeparator(char c) { return c == '/'; }

}  // namespace tool::platform

namespace tool::platform {
unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
}  // namespace tool::platform
