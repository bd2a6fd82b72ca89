/*
 * Implements the file operations with stat and rename.
 */
#include "writer/target_file.h"

#include <cstdio>
#include <sys/stat.h>

namespace bmp {
namespace files {

PathKind KindOf(const char* path) {
    struct stat status {};
    if (stat(path, &status) != 0) return PathKind::kNone;
    return S_ISREG(status.st_mode) ? PathKind::kRegularFile : PathKind::kOther;
}

// POSIX rename replaces an existing file without an error, so the target name is checked first.
bool MoveTo(const char* from, const char* to) { return KindOf(to) == PathKind::kNone && std::rename(from, to) == 0; }

bool MoveOver(const char* from, const char* to) { return std::rename(from, to) == 0; }

}  // namespace files
}  // namespace bmp
