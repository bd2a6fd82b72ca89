// What the tool needs from the operating system, behind one small interface.
// Paths are UTF-8 everywhere; the Windows layer speaks UTF-16 to the system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tool::platform {

// The program's arguments after its name, in UTF-8. On Windows they come
// from the UTF-16 command line, with unquoted wildcards (* and ?) in a
// name's last part expanded to the matching files, sorted, as a shell does.
std::vector<std::string> Arguments(int argc, char** argv);

// Whether standard error is an interactive terminal (the progress bar shows
// only then), and how many columns it has (80 when it cannot tell).
bool StderrIsTerminal();
int StderrColumns();
unsigned ProcessorCount();
void SleepMilliseconds(unsigned ms);
// Runs work(0) .. work(count - 1) on `count` threads and waits for all of them.
void RunThreads(unsigned count, const std::function<void(unsigned)>& work);

enum class FileKind { kMissing, kRegular, kDirectory, kOther };
FileKind KindOf(const std::string& path);
inline bool IsDirectory(const std::string& path) { return KindOf(path) == FileKind::kDirectory; }
// An existing file this process may not write to.
bool IsReadOnly(const std::string& path);
// Regular files directly inside `folder`, sorted by name; false when it cannot be read.
bool ListFiles(const std::string& folder, std::vector<std::string>* names);
// Makes the folder and any missing parents; true when it exists afterwards.
bool MakeDirectory(const std::string& path);
// Makes one folder whose parent exists.
bool MakeOneDirectory(const std::string& path);
// Moves `from` over `to` in one step, replacing an existing file (a
// read-only one too: the caller has decided it may go).
bool MoveReplacing(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
std::FILE* OpenFile(const std::string& path, const char* mode);
// The last failure of a file function above, in the system's words.
std::string LastError();
char PathSeparator();
bool IsSeparator(char c);
unsigned long ProcessId();

// Standard input read to its end, and bytes written to standard output, in
// binary mode.
bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* error);
bool WriteStandardOutput(const std::vector<uint8_t>& bytes, std::string* error);

// Calls `interrupted` on a thread of its own when the user interrupts the
// program (SIGINT, SIGTERM or SIGHUP; Ctrl-C, Ctrl-Break or closing the
// console on Windows): first with `force` false, to let the run stop by
// itself; then with `force` true when it has not ended within a grace
// period (kInterruptGraceMs) or the user interrupts again. Call it before
// any thread is started.
constexpr unsigned kInterruptGraceMs = 3000;
void WatchInterruptions(void (*interrupted)(bool force));
// The exit status of an interrupted run: 130, or STATUS_CONTROL_C_EXIT on Windows.
int InterruptedStatus();
// Ends the process at once, with no cleanup of any kind.
[[noreturn]] void ExitNow(int status);

}  // namespace tool::platform
