// An output file that appears only when complete: everything is written to
// a temporary file beside the target, which replaces the target in one step
// on Commit. Without a Commit the temporary file is removed, so a failed
// conversion leaves no partial file and an existing target untouched.
#pragma once

#include <string>

namespace tool {

class PendingOutput {
public:
    explicit PendingOutput(std::string target);
    ~PendingOutput();
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;

    const std::string& temporaryPath() const { return temporary_; }
    const std::string& target() const { return target_; }
    // Moves the finished temporary file over the target.
    bool Commit(std::string* error);

private:
    std::string target_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace tool
