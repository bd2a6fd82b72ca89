#include "writer/target_file.h"

#include <cstdio>

namespace bmp {

VekResult TargetFile::Prepare(const char* path) {
    path_ = path;
    switch (files::KindOf(path)) {
        case files::PathKind::kOther:
            return kErrGeneric;
        case files::PathKind::kRegularFile:
            // A name beside the file that nothing uses yet.
            for (int n = 0; n < 1000 && aside_.empty(); ++n) {
                char suffix[24];
                std::snprintf(suffix, sizeof suffix, ".%d.previous", n);
                const std::string candidate = path_ + suffix;
                if (files::KindOf(candidate.c_str()) == files::PathKind::kNone &&
                    files::MoveTo(path, candidate.c_str()))
                    aside_ = candidate;
            }
            if (aside_.empty()) return kErrGeneric;
            break;
        case files::PathKind::kNone:
            break;
    }
    prepared_ = true;
    // Empty, so that a shorter BMP leaves no old bytes behind. Whether it
    // could be made is not looked at: the host's stream reports any real
    // failure.
    if (std::FILE* file = std::fopen(path, "wb")) std::fclose(file);
    return kVekOk;
}

void TargetFile::Keep() {
    kept_ = true;
    if (!aside_.empty()) std::remove(aside_.c_str());
}

TargetFile::~TargetFile() {
    if (!prepared_ || kept_) return;
    if (aside_.empty()) {
        std::remove(path_.c_str());
    } else if (!files::MoveOver(aside_.c_str(), path_.c_str())) {
        // The old file stays beside the path rather than be lost.
        std::remove(path_.c_str());
        files::MoveTo(aside_.c_str(), path_.c_str());
    }
}

}  // namespace bmp
