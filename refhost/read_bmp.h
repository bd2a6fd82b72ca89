// Reads one BMP through the module as a host does: an instance, its reader,
// a read source, a strict receptor, ReadImage; every object of the read is
// released before it returns. For tests, the fuzz target, the benchmark and
// tools.
#pragma once

#include "refhost/environment.h"
#include "refhost/pixel_receptor_host.h"

#include <string>
#include <vector>

namespace refhost {

struct ReadOutcome {
    VekResult result = kErrGeneric;  // of ReadImage, or of making the instance or reader
    Image image;                     // as the receptor assembled it
    PixelReceptorHost* receptor = nullptr;  // alive as long as the environment
};

// The file as a memory source or as a path.
ReadOutcome ReadBmp(Environment& env, MemoryFilePtr file, const ReceptorPlan& plan = {}, Image* target = nullptr);
ReadOutcome ReadBmpFile(Environment& env, const std::string& path, const ReceptorPlan& plan = {},
                        Image* target = nullptr);

// Reads in an environment of its own; `problems` lists everything the
// ledger found out of balance afterwards (empty when all was in order).
struct CheckedRead {
    VekResult result = kErrGeneric;
    Image image;
    std::string problems;
    std::string refusal;  // the receptor's, when it refused the image at BeginImage
};
CheckedRead ReadBmpChecked(const ModuleLibrary& module, const std::vector<uint8_t>& bytes,
                           const ReceptorPlan& plan = {});

}  // namespace refhost
