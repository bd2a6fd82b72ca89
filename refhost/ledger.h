// The reference host's ledger: every host object it hands out, every
// reference taken and dropped, every stream opened and closed, every
// allocator block. A test asks it at teardown whether all was balanced.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace refhost {

// A lock that needs no thread library (the Windows runtime used here has
// none); the ledger is touched briefly and rarely from two threads.
class SpinLock {
public:
    void lock() {
        while (flag_.test_and_set(std::memory_order_acquire)) {
        }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

// The lines as one text, each ended by a newline.
std::string JoinLines(const std::vector<std::string>& lines);

class Ledger {
public:
    using Id = uint32_t;

    // A new object with one reference, held by whoever receives it.
    Id Register(const std::string& kind, bool isStream);
    // The host itself keeps one reference on this object for the ledger's
    // whole life (its callback and allocator): balanced means exactly one left.
    void HeldByHost(Id id);
    void AddRef(Id id);
    // The new count; a release below zero is recorded as a problem and answers 0.
    int32_t Release(Id id);
    int32_t RefCount(Id id) const;
    bool IsReleased(Id id) const;

    void StreamOpened(Id id);
    void StreamClosed(Id id);
    // A call on an object after its last release, or in the wrong state.
    void Misuse(Id id, const std::string& what);

    void BlockAllocated(const void* block, size_t size);
    // False (and a problem recorded) for a block this ledger never handed out.
    bool BlockFreed(const void* block);
    size_t LiveBlocks() const;

    // Objects of a kind that still hold references.
    size_t Alive(const std::string& kind) const;

    // Everything that is out of balance now: objects with references left,
    // streams released while open, blocks not freed, and any misuse seen.
    std::vector<std::string> Problems() const;
    // Problems() as one text, empty when all is balanced.
    std::string Report() const;

private:
    struct Entry {
        std::string kind;
        int32_t refs = 1;
        bool isStream = false;
        bool opened = false;
        bool closed = false;
        int32_t expectedRefs = 0;
    };
    std::string Describe(Id id, const Entry& entry) const;

    mutable SpinLock lock_;
    std::vector<Entry> entries_;
    std::map<const void*, size_t> blocks_;
    std::vector<std::string> misuse_;
};

}  // namespace refhost
