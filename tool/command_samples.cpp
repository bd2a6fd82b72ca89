// `bmpcodec samples DIR`: writes the project's sample images as PNG files.
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/image_files.h"
#include "tool/interruption.h"
#include "tool/output_file.h"
#include "tool/platform.h"
#include "tool/sample_images.h"

#include <cstdio>

namespace tool {

// Images are made one at a time, and the first failure ends the command with its reason. Nothing
// here removes the files finished before it.
int RunSamples(const GlobalOptions&, const Args& args) {
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(args, OptionSet(), &line, &error)) return UsageError("samples", error);
    if (line.help) {
        std::fputs("usage: bmpcodec samples DIR\n\nWrites the project's sample images into DIR as PNG files.\n", stdout);
        return 0;
    }
    if (line.positional.size() != 1) return UsageError("samples", "give one folder");
    const std::string& folder = line.positional[0];
    if (!platform::MakeDirectory(folder)) return Failure(folder + ": cannot make the folder: " + platform::LastError());
    for (const SampleImage& sample : MakeSampleImages()) {
        // Asked between images, so a request that arrives during one takes effect before the next
        // is started.
        if (interruption::Requested()) return platform::InterruptedStatus();
        const std::string path = JoinPath(folder, sample.name + ".png");
        std::vector<uint8_t> bytes;
        PendingOutput output(path);
        // The order matters: the chain stops at the first failure, so Commit is reached only after
        // the image was encoded and all its bytes were written.
        if (!EncodeImageBytes(ImageFormat::Png, sample.image, &bytes, &error) || !output.WriteAll(bytes, &error) ||
            !output.Commit(&error))
            return Failure(error);
        // Printed after Commit, so standard output lists only finished files.
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

}  // namespace tool
