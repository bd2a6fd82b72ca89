// bmpcodec: a host program that loads the BMP codec module by path, exactly
// as a host application does, and drives it from the command line.
#include "resources/module_version.h"
#include "tool/commands.h"
#include "tool/interruption.h"
#include "tool/platform.h"

#include <cstdio>

namespace tool {

const std::vector<Command>& Commands() {
    // Both PrintUsage and the dispatch in main walk this table, so a row added here appears in the
    // help and can be run at once. The help keeps the order of the rows.
    static const std::vector<Command> kCommands = {
        {"decode", "BMP files to PNG, PPM or PAM", &RunDecode},
        {"encode", "PNG, PPM or PAM files to BMP at a chosen depth", &RunEncode},
        {"info", "what BMP headers say, and why a file is refused", &RunInfo},
        {"samples", "write the project's sample images as PNG files", &RunSamples},
        {"classes", "list the module's class, instance size and interfaces", &RunClasses},
        {"register", "register the module with a host registry and print its entries", &RunRegister},
    };
    return kCommands;
}

}  // namespace tool

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "usage: bmpcodec [--module PATH] COMMAND [ARGS...]\n\ncommands:\n");
    for (const tool::Command& command : tool::Commands()) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
    std::fprintf(out, "\n--module PATH  load this module instead of the one installed with the program\n");
    std::fprintf(out, "--version      print the version\n");
    std::fprintf(out, "'bmpcodec COMMAND --help' describes each command.\n");
}

// Status 2 marks a command line that main itself could not follow; the message goes to standard
// error, so standard output stays free for data.
int BadArguments(const std::string& error) {
    std::fprintf(stderr, "bmpcodec: %s (see bmpcodec --help)\n", error.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A thread inherits the signal mask of the one that starts it, so on POSIX the watched signals
    // must be blocked before a command starts its workers.
    tool::interruption::Start();
    const std::vector<std::string> args = tool::platform::Arguments(argc, argv);
    tool::GlobalOptions options;
    size_t next = 0;
    // Options are global only before the command name: in `--module m.so decode -h` the loop stops
    // at `decode` and leaves `-h` to the command. A lone `-` is taken for an option here and
    // refused as unknown.
    while (next < args.size() && !args[next].empty() && args[next][0] == '-') {
        if (args[next] == "--module" && next + 1 < args.size()) {
            options.modulePath = args[next + 1];
            next += 2;
        } else if (args[next] == "--help" || args[next] == "-h") {
            PrintUsage(stdout);
            return 0;
        } else if (args[next] == "--version" || args[next] == "-V") {
            std::printf("bmpcodec %s\n", BMP_VERSION_STRING);
            return 0;
        } else {
            return BadArguments("unknown option " + args[next]);
        }
    }
    if (next >= args.size()) return BadArguments("no command given");
    for (const tool::Command& command : tool::Commands()) {
        // With `--module m.so decode a.bmp`, next is 2 here and the command receives just `a.bmp`.
        // What it returns becomes the exit status.
        if (args[next] == command.name)
            return command.run(options, tool::Args(args.begin() + static_cast<std::ptrdiff_t>(next) + 1, args.end()));
    }
    return BadArguments("unknown command " + args[next]);
}
