// An input named on the command line. "-" is standard input; a FIFO, a
// device or any other file that is not a regular one is read whole into
// memory first, as is any input the caller wants whole; a regular file can
// otherwise be read where it lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

struct InputFile {
    std::string name;            // as given; "-" for standard input
    bool inMemory = false;       // `bytes` holds the whole file
    std::vector<uint8_t> bytes;
};

bool OpenInput(const std::string& name, bool whole, InputFile* input, std::string* error);

// The whole of a file; false with the system's reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace tool
