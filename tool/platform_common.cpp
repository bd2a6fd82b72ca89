// The parts of the platform layer that need only its primitives.
#include "tool/platform.h"

namespace tool::platform {

bool MakeDirectory(const std::string& path) {
    if (path.empty() || IsDirectory(path)) return true;
    // Parents first, as `mkdir -p` does.
    size_t cut = path.size();
    while (cut > 0 && IsSeparator(path[cut - 1])) --cut;
    while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
    if (cut > 1 && !MakeDirectory(path.substr(0, cut - 1))) return false;
    return MakeOneDirectory(path) || IsDirectory(path);
}

}  // namespace tool::platform
