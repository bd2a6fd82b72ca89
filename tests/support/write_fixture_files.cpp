// Writes the project's small BMP fixtures into a folder, one file each: the
// fuzz target's seed corpus, and files for tests that open them by path.
#include "tests/support/bmp_builder.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_fixture_files FOLDER\n");
        return 2;
    }
    for (const fixtures::NamedFile& file : fixtures::SmallFixtures()) {
        std::string path = std::string(argv[1]) + "/" + file.name;
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) != file.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}
