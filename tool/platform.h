// What the tool needs from the operating system, behind one small interface.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tool::platform {

// Whether standard error is an interactive terminal (the progress bar shows only then).
bool StderrIsTerminal();
unsigned ProcessorCount();
void SleepMilliseconds(unsigned ms);
// Runs work(0) .. work(count - 1) on `count` threads and waits for all of them.
void RunThreads(unsigned count, const std::function<void(unsigned)>& work);

bool IsDirectory(const std::string& path);
// Regular files directly inside `folder`, sorted by name; false when it cannot be read.
bool ListFiles(const std::string& folder, std::vector<std::string>* names);
// Makes the folder and any missing parents; true when it exists afterwards.
bool MakeDirectory(const std::string& path);
// Makes one folder whose parent exists.
bool MakeOneDirectory(const std::string& path);
// Moves `from` over `to` in one step, replacing an existing file.
bool MoveReplacing(const std::string& from, const std::string& to);
char PathSeparator();
bool IsSeparator(char c);

}  // namespace tool::platform

namespace tool::platform {
unsigned long ProcessId();
}  // namespace tool::platform
