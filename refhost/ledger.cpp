/*
 * Keeps an entry per object, a size per live allocator block and a list of misuse messages, all
 * under one spin lock. Entries are never removed, so an Id stays valid and a late call can still
 * be named. Misuse is noted as it happens, while wrong counts and unfreed blocks are worked out
 * when Problems is asked.
 */
#include "refhost/ledger.h"

#include <mutex>

namespace refhost {

namespace {
using Guard = std::lock_guard<SpinLock>;
}

Ledger::Id Ledger::Register(const std::string& kind, bool isStream) {
    Guard guard(lock_);
    Entry entry;
    entry.kind = kind;
    entry.isStream = isStream;
    entries_.push_back(entry);
    // The Id is the entry's index, so the first object gets 0; removing or reordering entries
    // would break the ids already given out.
    return static_cast<Id>(entries_.size() - 1);
}

void Ledger::HeldByHost(Id id) {
    Guard guard(lock_);
    entries_.at(id).expectedRefs = 1;
}

void Ledger::AddRef(Id id) {
    Guard guard(lock_);
    Entry& entry = entries_.at(id);
    if (entry.refs <= 0) misuse_.push_back("AddRef after the last Release on " + Describe(id, entry));
    // The count rises even after misuse, from 0 to 1, so a matching Release brings it back to 0.
    ++entry.refs;
}

int32_t Ledger::Release(Id id) {
    Guard guard(lock_);
    Entry& entry = entries_.at(id);
    if (entry.refs <= 0) {
        misuse_.push_back("Release after the last Release on " + Describe(id, entry));
        // Returns before the decrement, so a surplus release cannot push the count below zero.
        return 0;
    }
    --entry.refs;
    // A stream that was never opened may be released without a Close.
    if (entry.refs == 0 && entry.isStream && entry.opened && !entry.closed)
        misuse_.push_back("last Release of an open stream, " + Describe(id, entry));
    return entry.refs;
}

int32_t Ledger::RefCount(Id id) const {
    Guard guard(lock_);
    return entries_.at(id).refs;
}

// Takes no guard of its own: RefCount locks, and SpinLock is not recursive, so a second lock here
// would spin forever.
bool Ledger::IsReleased(Id id) const { return RefCount(id) <= 0; }

void Ledger::StreamOpened(Id id) {
    Guard guard(lock_);
    Entry& entry = entries_.at(id);
    if (entry.opened) misuse_.push_back("second Open of " + Describe(id, entry));
    // The flag is never reset, so opening a stream again after its Close also counts as a second
    // Open.
    entry.opened = true;
}

void Ledger::StreamClosed(Id id) {
    Guard guard(lock_);
    Entry& entry = entries_.at(id);
    if (entry.closed) misuse_.push_back("second Close of " + Describe(id, entry));
    entry.closed = true;
}

void Ledger::Misuse(Id id, const std::string& what) {
    Guard guard(lock_);
    misuse_.push_back(what + " on " + Describe(id, entries_.at(id)));
}

void Ledger::BlockAllocated(const void* block, size_t size) {
    Guard guard(lock_);
    blocks_[block] = size;
}

bool Ledger::BlockFreed(const void* block) {
    Guard guard(lock_);
    auto found = blocks_.find(block);
    if (found == blocks_.end()) {
        misuse_.push_back("Free of a block the allocator did not hand out");
        return false;
    }
    // Erasing the entry makes a second Free of the same address a problem, until the allocator
    // hands that address out again.
    blocks_.erase(found);
    return true;
}

size_t Ledger::LiveBlocks() const {
    Guard guard(lock_);
    return blocks_.size();
}

size_t Ledger::Alive(const std::string& kind) const {
    Guard guard(lock_);
    size_t count = 0;
    for (const Entry& entry : entries_) count += (entry.kind == kind && entry.refs > 0);
    return count;
}

// Called with the lock already held, so it must not lock or call a public method that does.
std::string Ledger::Describe(Id id, const Entry& entry) const {
    return entry.kind + " #" + std::to_string(id);
}

std::vector<std::string> Ledger::Problems() const {
    Guard guard(lock_);
    std::vector<std::string> problems = misuse_;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // An ordinary object should end at 0 and one marked by HeldByHost at 1, so a host-held
        // object with 2 is listed as "holds 2 reference(s), want 1".
        if (entry.refs != entry.expectedRefs)
            problems.push_back(Describe(static_cast<Id>(i), entry) + " holds " + std::to_string(entry.refs) +
                               " reference(s), want " + std::to_string(entry.expectedRefs));
    }
    for (const auto& block : blocks_)
        problems.push_back("allocator block of " + std::to_string(block.second) + " bytes not freed");
    return problems;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string Ledger::Report() const { return JoinLines(Problems()); }

}  // namespace refhost
