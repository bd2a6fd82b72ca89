// A run the user interrupts ends cleanly: workers stop at the next row or
// file, every temporary file of the run is removed, and the program exits
// with the interrupted status. A worker that does not stop within the grace
// period is not waited for: the temporaries still registered are removed
// and the process ends at once.
#pragma once

#include <string>

namespace tool::interruption {

// Starts watching for interruptions; called first thing in main.
void Start();
// Whether the user has interrupted the run.
bool Requested();

// A temporary file that must not outlive the run. Registered before the file
// is made; unregistered when it has been moved into place or removed.
class Temporary {
public:
    Temporary() = default;
    ~Temporary() { Release(); }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    // False when the run is being interrupted: no new file may be made then.
    bool Register(const std::string& path);
    void Release();

private:
    int slot_ = -1;
};

}  // namespace tool::interruption
