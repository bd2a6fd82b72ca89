#include "tool/platform.h"

#include "refhost/file_names.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <dirent.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool::platform {

std::vector<std::string> Arguments(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

bool StderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

int StderrColumns() {
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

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

FileKind KindOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return FileKind::kMissing;
    if (S_ISREG(info.st_mode)) return FileKind::kRegular;
    if (S_ISDIR(info.st_mode)) return FileKind::kDirectory;
    return FileKind::kOther;
}

bool IsReadOnly(const std::string& path) {
    // The write bits count even for a user whom they do not stop (root), as
    // for rm and cp: a file someone made read-only is meant to stay.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0;
}

bool ListFiles(const std::string& folder, std::vector<std::string>* names) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (KindOf(folder + "/" + name) == FileKind::kRegular) names->push_back(name);
    }
    closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

bool MakeOneDirectory(const std::string& path) { return mkdir(path.c_str(), 0777) == 0; }

bool MoveReplacing(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::FILE* OpenFile(const std::string& path, const char* mode) { return refhost::platform::OpenFile(path, mode); }

std::string LastError() { return std::strerror(errno); }

char PathSeparator() { return '/'; }
bool IsSeparator(char c) { return c == '/'; }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* error) {
    bytes->clear();
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
}

bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* error) {
    std::fflush(stdout);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = std::string("cannot write standard output: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

namespace {

void (*onInterrupt)(bool) = nullptr;
sigset_t watched;

// Takes the watched signals one at a time: the first lets the run stop by
// itself, a second or the alarm at the end of the grace period forces the
// end.
void WatchLoop() {
    int signal = 0;
    while (sigwait(&watched, &signal) != 0) {
    }
    onInterrupt(false);
    alarm((kInterruptGraceMs + 999) / 1000);
    while (sigwait(&watched, &signal) != 0) {
    }
    onInterrupt(true);
}

}  // namespace

void WatchInterruptions(void (*interrupted)(bool force)) {
    onInterrupt = interrupted;
    sigemptyset(&watched);
    sigaddset(&watched, SIGINT);
    sigaddset(&watched, SIGTERM);
    sigaddset(&watched, SIGHUP);
    sigaddset(&watched, SIGALRM);  // the grace period's end, set by the watcher alone
    // Blocked in this thread before any other starts, so in every thread:
    // only the watcher takes them.
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread(&WatchLoop).detach();
    // A reader that closes its end of the output pipe gets the write's error, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
}

int InterruptedStatus() { return 130; }

void ExitNow(int status) { _exit(status); }

}  // namespace tool::platform
