// Bytes that a memory stream reads or writes; shared between the host
// object and the test or tool that looks at them afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace refhost {

struct MemoryFile {
    std::vector<uint8_t> bytes;
};

using MemoryFilePtr = std::shared_ptr<MemoryFile>;

inline MemoryFilePtr MakeMemoryFile(std::vector<uint8_t> bytes = {}) {
    auto file = std::make_shared<MemoryFile>();
    file->bytes = std::move(bytes);
    return file;
}

}  // namespace refhost
