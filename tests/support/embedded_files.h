// Files built into a test program by tests/embed_files.cmake.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct EmbeddedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The crashers folder: inputs that once broke the reader.
const std::vector<EmbeddedFile>& CrasherFiles();
