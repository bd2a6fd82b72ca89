/*
 * Rules are appended in the order they are scripted, and Next matches each call against them while
 * keeping one running count per operation. Calls that no rule touches are counted too, and adding
 * a rule resets nothing, so n counts from the plan's construction or the last Clear.
 */
#include "refhost/faults.h"

namespace refhost {

const char* HostOpName(HostOp op) {
    static const char* const kNames[] = {
        "Allocate",     "CreateHostObject",   "CreateList",       "GetProperty", "SetProperty", "CreateEntry",
        "LookupFormat", "CreateSourceStream", "CreateFileStream", "GetFilePath", "Open",        "Read",
        "Peek",         "Write",              "GetPosition",      "SetPosition", "Flush",       "Close",
    };
    // This checks the number of names, not their order, so a new HostOp needs its name at the same
    // position.
    static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(HostOp::Count), "one name per operation");
    return kNames[static_cast<size_t>(op)];
}

void FaultPlan::FailAt(HostOp op, uint64_t n, VekResult code) {
    FaultDecision decision;
    decision.fail = true;
    decision.code = code;
    rules_.push_back({op, n, false, decision});
}

void FaultPlan::FailFrom(HostOp op, uint64_t n, VekResult code) {
    FaultDecision decision;
    decision.fail = true;
    decision.code = code;
    rules_.push_back({op, n, true, decision});
}

void FaultPlan::ShortAt(HostOp op, uint64_t n, uint32_t limit) {
    FaultDecision decision;
    decision.shorten = true;
    decision.limit = limit;
    rules_.push_back({op, n, false, decision});
}

void FaultPlan::FailAfter(HostOp op, uint64_t n, uint32_t limit, VekResult code) {
    FaultDecision decision;
    decision.fail = true;
    decision.code = code;
    decision.shorten = true;
    decision.limit = limit;
    rules_.push_back({op, n, false, decision});
}

void FaultPlan::Clear() {
    rules_.clear();
    calls_.fill(0);
}

FaultDecision FaultPlan::Next(HostOp op) {
    uint64_t call = ++calls_[static_cast<size_t>(op)];
    // The earliest added match wins: after FailAt(Read, 3) and FailFrom(Read, 2), call 3 takes the
    // first rule's code, calls 2 and 4 the second's.
    for (const Rule& rule : rules_) {
        if (rule.op != op) continue;
        if (rule.onward ? call >= rule.n : call == rule.n) return rule.decision;
    }
    return FaultDecision{};
}

}  // namespace refhost
