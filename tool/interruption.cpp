#include "tool/interruption.h"

#include "refhost/ledger.h"
#include "tool/platform.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace tool::interruption {
namespace {

std::atomic<bool> requested{false};
// Paths of the temporaries that may exist; an empty slot is free.
refhost::SpinLock lock;
std::vector<std::string>& Slots() {
    static std::vector<std::string> slots;
    return slots;
}

void OnInterrupt(bool force) {
    requested.store(true);
    if (!force) return;
    // The lock is never released: no temporary can be registered any more,
    // and the process ends here.
    lock.lock();
    for (const std::string& path : Slots())
        if (!path.empty()) platform::RemoveFile(path);
    platform::ExitNow(platform::InterruptedStatus());
}

}  // namespace

void Start() { platform::WatchInterruptions(&OnInterrupt); }

bool Requested() { return requested.load(); }

bool Temporary::Register(const std::string& path) {
    Release();
    std::lock_guard<refhost::SpinLock> guard(lock);
    if (requested.load()) return false;
    std::vector<std::string>& slots = Slots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].empty()) {
            slots[i] = path;
            slot_ = static_cast<int>(i);
            return true;
        }
    }
    slots.push_back(path);
    slot_ = static_cast<int>(slots.size() - 1);
    return true;
}

void Temporary::Release() {
    if (slot_ < 0) return;
    std::lock_guard<refhost::SpinLock> guard(lock);
    Slots()[static_cast<size_t>(slot_)].clear();
    slot_ = -1;
}

}  // namespace tool::interruption
