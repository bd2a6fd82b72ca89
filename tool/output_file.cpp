#include "tool/output_file.h"

#include "tool/platform.h"

#include <atomic>
#include <cstdio>

namespace tool {
namespace {

std::atomic<unsigned> nextTemporary{0};

// A hidden name in the target's own folder, so that the final rename stays
// within one file system; process and counter keep concurrent writers apart.
std::string TemporaryFor(const std::string& target) {
    size_t cut = target.size();
    while (cut > 0 && !platform::IsSeparator(target[cut - 1])) --cut;
    return target.substr(0, cut) + "." + target.substr(cut) + ".partial-" + std::to_string(platform::ProcessId()) +
           "-" + std::to_string(nextTemporary.fetch_add(1));
}

}  // namespace

PendingOutput::PendingOutput(std::string target) : target_(std::move(target)), temporary_(TemporaryFor(target_)) {}

PendingOutput::~PendingOutput() {
    if (!committed_) std::remove(temporary_.c_str());
}

bool PendingOutput::Commit(std::string* error) {
    if (!platform::MoveReplacing(temporary_, target_)) {
        *error = "cannot move the finished file into place";
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace tool
