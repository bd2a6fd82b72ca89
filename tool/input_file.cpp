/*
 * Opens an input by name and reads files into memory. OpenInput sorts out standard input, missing
 * files and folders, then either loads the content through ReadWholeFile or leaves it on disk;
 * `inMemory` tells the caller which.
 */
#include "tool/input_file.h"

#include "tool/platform.h"

#include <cstdio>

namespace tool {

bool OpenInput(const std::string& name, bool whole, InputFile* input, std::string* error) {
    input->name = name;
    input->bytes.clear();
    if (name == "-") {
        input->inMemory = true;
        return platform::ReadStandardInput(&input->bytes, error);
    }
    const platform::FileKind kind = platform::KindOf(name);
    if (kind == platform::FileKind::kMissing) {
        *error = "cannot open the file: " + platform::LastError();
        return false;
    }
    if (kind == platform::FileKind::kDirectory) {
        *error = "a folder, not a file";
        return false;
    }
    // Only a regular file may stay on disk, and then `bytes` is empty although the call succeeds.
    // Anything else, such as a pipe, is loaded even when `whole` is false.
    input->inMemory = whole || kind != platform::FileKind::kRegular;
    return !input->inMemory || ReadWholeFile(name, &input->bytes, error);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
    std::FILE* file = platform::OpenFile(path, "rb");
    if (file == nullptr) {
        *error = "cannot open the file: " + platform::LastError();
        return false;
    }
    bytes->clear();
    // A regular file's size says how much to hold; a pipe is read in blocks.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        // The size is only a hint for the allocation; the loop below reads until the end whatever
        // it says.
        if (size > 0) bytes->reserve(static_cast<size_t>(size));
        // Without this the first fread would start at the end and find nothing.
        std::fseek(file, 0, SEEK_SET);
    }
    uint8_t buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    // Taken before fclose, which could replace the last error.
    const std::string reason = failed ? platform::LastError() : std::string();
    std::fclose(file);
    if (failed) *error = "cannot read the file: " + reason;
    return !failed;
}

}  // namespace tool
