// The file at the path a write goes to, kept until the new file is complete.
// Before the write, a file already there is moved aside in the same folder
// and an empty file takes its place; a write that fails leaves the old file
// back at its path, byte for byte, and a write that succeeds removes the
// moved-aside copy. Either way no other file is left behind.
#pragma once

#include "host/vek_abi.h"

#include <string>

namespace bmp {

class TargetFile {
public:
    TargetFile() = default;
    // Unless Keep was called: the new file goes and the old one comes back.
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    // Moves a regular file at `path` aside and leaves an empty file there.
    // kErrGeneric, with nothing changed, when a file there cannot be moved
    // aside (or the path names something else than a regular file).
    VekResult Prepare(const char* path);
    // The new file is complete: the old one is removed.
    void Keep();

private:
    std::string path_;
    std::string aside_;  // empty when there was no file at path_
    bool prepared_ = false;
    bool kept_ = false;
};

// The platform's file operations, on the same byte paths the host's file
// streams open.
namespace files {
enum class PathKind { kNone, kRegularFile, kOther };
PathKind KindOf(const char* path);
// Moves `from` to `to`, which must not exist.
bool MoveTo(const char* from, const char* to);
// Moves `from` over `to`, replacing it.
bool MoveOver(const char* from, const char* to);
}  // namespace files

}  // namespace bmp
