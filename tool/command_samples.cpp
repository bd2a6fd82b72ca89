// `bmpcodec samples DIR`: writes the project's sample images as PNG files.
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/image_files.h"
#include "tool/platform.h"
#include "tool/sample_images.h"

#include <cstdio>

namespace tool {

int RunSamples(const GlobalOptions&, const Args& args) {
    if (args.size() != 1 || args[0] == "--help" || args[0] == "-h") {
        std::fprintf(args.size() == 1 ? stdout : stderr,
                     "usage: bmpcodec samples DIR\n\nWrites the project's sample images into DIR as PNG files.\n");
        return args.size() == 1 ? 0 : 2;
    }
    if (!platform::MakeDirectory(args[0])) {
        std::fprintf(stderr, "bmpcodec: %s: cannot make the folder\n", args[0].c_str());
        return 1;
    }
    for (const SampleImage& sample : MakeSampleImages()) {
        std::string path = JoinPath(args[0], sample.name + ".png");
        std::string error;
        if (!WriteImageFile(path, ImageFormat::Png, sample.image, &error)) {
            std::fprintf(stderr, "bmpcodec: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

}  // namespace tool
