// bmpcodec: a host program that loads the BMP codec module by path, exactly
// as a host application does, and drives it from the command line.
#include "tool/commands.h"

#include <cstdio>
#include <cstring>

namespace tool {

const std::vector<Command>& Commands() {
    static const std::vector<Command> kCommands = {
        {"decode", "BMP files to PNG, PPM or PAM", &RunDecode},
        {"encode", "PNG, PPM or PAM files to BMP at a chosen depth", &RunEncode},
        {"info", "what BMP headers say, and why a file is refused", &RunInfo},
        {"samples", "write the project's sample images as PNG files", &RunSamples},
        {"classes", "list the module's class, instance size and interfaces", &RunClasses},
        {"register", "register the module with a host registry and print its entries", &RunRegister},
        {"register", "register the module with a host registry and print its entries", &RunRegister},
    };
    return kCommands;
}

}  // namespace tool

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: bmpcodec [--module PATH] COMMAND [ARGS...]\n\ncommands:\n");
    for (const tool::Command& command : tool::Commands()) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out, "\n--module PATH  load this module instead of the one beside the program\n");
    std::fprintf(out, "'bmpcodec COMMAND --help' describes each command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    tool::GlobalOptions options;
    int next = 1;
    while (next < argc && argv[next][0] == '-') {
        if (std::strcmp(argv[next], "--module") == 0 && next + 1 < argc) {
            options.modulePath = argv[next + 1];
            next += 2;
        } else if (std::strcmp(argv[next], "--help") == 0 || std::strcmp(argv[next], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "bmpcodec: unknown option %s\n", argv[next]);
            PrintUsage(stderr);
            return 2;
        }
    }
    if (next >= argc) {
        PrintUsage(stderr);
        return 2;
    }
    for (const tool::Command& command : tool::Commands()) {
        if (std::strcmp(command.name, argv[next]) == 0)
            return command.run(options, tool::Args(argv + next + 1, argv + argc));
    }
    std::fprintf(stderr, "bmpcodec: unknown command %s\n", argv[next]);
    PrintUsage(stderr);
    return 2;
}
