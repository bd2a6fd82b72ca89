#include "writer/target_file.h"

#include <windows.h>

// The ANSI functions take the bytes of the path as the host's own file
// streams do, so both name the same file whatever its characters.
namespace bmp {
namespace files {

PathKind KindOf(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::kNone;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ? PathKind::kOther
                                                                                  : PathKind::kRegularFile;
}

bool MoveTo(const char* from, const char* to) { return MoveFileExA(from, to, 0) != 0; }

bool MoveOver(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace files
}  // namespace bmp
