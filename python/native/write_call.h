// One write through the module, as a host exports an image: a host session
// and a codec instance of its own, the writer set to an output depth, the
// binding's pixel source, then WriteToStream on memory or WriteToFile on a
// path. Runs without the interpreter: nothing here touches Python.
#pragma once

#include "array_source.h"

#include "refhost/module_library.h"
#include "tool/codec_session.h"

#include <string>
#include <vector>

namespace pybmp {

struct WriteOutcome {
    VekResult code = kErrGeneric;
    std::string reason;          // in plain words, when it failed
    std::vector<uint8_t> bytes;  // the file, when written to memory
};

// Writes `picture` with the export options of `settings` (a depth of
// kDepth8 .. kDepth32Alpha) into memory, or into the file at `path` when it
// is not null.
WriteOutcome WriteThroughModule(const refhost::ModuleLibrary& module, const PictureView& picture,
                                const tool::EncodeSettings& settings, const std::string* path);

}  // namespace pybmp
