/*
 * Turns raw arguments into a checked CommandLine, and its names into jobs that pair an input with
 * an output. A converting command parses first, then has PlanJobs choose between a single IN OUT
 * pair and a folder of outputs; for a folder, ExpandInputs replaces each input folder by its
 * matching files. Errors travel back as text through `error`, and the caller picks the exit status
 * by printing them with UsageError (2) or Failure (1). The disk is only looked at here, not
 * changed.
 */
#include "tool/command_line.h"

#include "tool/platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace tool {
namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Compares the lower-cased end of the name, so the extensions passed in must be lower case
// themselves. The name must also be longer than the extension: "A.BMP" matches ".bmp", but a file
// called just ".bmp" does not.
bool HasExtension(const std::string& name, const std::vector<std::string>& extensions) {
    std::string lower = Lower(name);
    for (const std::string& extension : extensions)
        if (lower.size() > extension.size() && lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0)
            return true;
    return false;
}

std::string BaseName(const std::string& path) {
    size_t cut = path.size();
    while (cut > 0 && !platform::IsSeparator(path[cut - 1])) --cut;
    return path.substr(cut);
}

// Cuts at the last dot, so "dir/a.b.png" gives "a.b". A leading dot does not start an extension:
// ".png" stays whole.
std::string Stem(const std::string& path) {
    std::string name = BaseName(path);
    size_t dot = name.find_last_of('.');
    return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || platform::IsSeparator(folder.back())) return folder + name;
    return folder + platform::PathSeparator() + name;
}

int UsageError(const char* command, const std::string& error) {
    std::fprintf(stderr, "bmpcodec %s: %s (see bmpcodec %s --help)\n", command, error.c_str(), command);
    return 2;
}

int Failure(const std::string& error) {
    std::fprintf(stderr, "bmpcodec: %s\n", error.c_str());
    return 1;
}

int CheckNoArguments(const char* command, const char* usage, const Args& args) {
    CommandLine line;
    std::string error;
    // The empty OptionSet leaves only --help, -h and the "--" marker; a lone "-" parses as a name
    // and is caught below.
    if (!ParseCommandLine(args, OptionSet(), &line, &error)) return UsageError(command, error);
    if (line.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!line.positional.empty()) return UsageError(command, "takes no arguments");
    return -1;
}

// An option missing from `allowed` falls through the chain to the unknown-option branch. When an
// option with a value is repeated, the last one wins. --help does not stop the parsing, so a bad
// option after it is still an error.
bool ParseCommandLine(const Args& args, const OptionSet& allowed, CommandLine* line, std::string* error) {
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like, even one that begins with a dash, and
        // moves i on so that the loop does not read it again.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string text;
        // A lone "-" is a name, and after "--" everything is, so "-- -x.bmp" gives a file called
        // "-x.bmp".
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            line->positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "--help" || arg == "-h") {
            line->help = true;
        } else if (allowed.output && arg == "-o") {
            if (!value(&line->outputFolder)) return false;
        } else if (allowed.jobs && (arg == "-j" || arg == "--jobs")) {
            if (!value(&text)) return false;
            char* end = nullptr;
            long jobs = std::strtol(text.c_str(), &end, 10);
            // The end pointer catches both a lack of digits and trailing text such as "4x". A
            // number too large for long comes back as LONG_MAX and fails the upper bound.
            if (end == text.c_str() || *end != '\0' || jobs < 1 || jobs > 1024) {
                *error = "-j takes a number of workers from 1 to 1024";
                return false;
            }
            line->jobs = static_cast<unsigned>(jobs);
        } else if (allowed.depth && arg == "--depth") {
            if (!value(&line->depth)) return false;
        } else if (allowed.to && arg == "--to") {
            if (!value(&line->to)) return false;
        } else if (allowed.header && arg == "--header") {
            if (!value(&line->header)) return false;
        } else if (allowed.maxPixels && arg == "--max-pixels") {
            if (!value(&text)) return false;
            char* end = nullptr;
            const unsigned long long pixels = std::strtoull(text.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps the value, so "-18446744073709551615" would
            // come out as 1; hence the test of the first character. Overflow gives ULLONG_MAX,
            // which is above 2^62.
            if (end == text.c_str() || *end != '\0' || text[0] == '-' || pixels < 1 || pixels > (1ull << 62)) {
                *error = "--max-pixels takes a number of pixels from 1 to 2^62";
                return false;
            }
            line->maxPixels = pixels;
        } else if (allowed.json && arg == "--json") {
            line->json = true;
        } else if (allowed.verbosity && (arg == "-q" || arg == "--quiet")) {
            line->verbosity = Verbosity::kQuiet;
        } else if (allowed.verbosity && (arg == "-v" || arg == "--verbose")) {
            line->verbosity = Verbosity::kVerbose;
        } else if (allowed.overwrite && (arg == "-n" || arg == "--no-clobber")) {
            line->overwrite.noClobber = true;
        } else if (allowed.overwrite && (arg == "-f" || arg == "--force")) {
            line->overwrite.force = true;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

bool ExpandInputs(const std::vector<std::string>& inputs, const std::vector<std::string>& extensions,
                  std::vector<std::string>* files, std::string* error) {
    for (const std::string& input : inputs) {
        // Anything that is not a folder is taken as named, whatever its extension; a missing file
        // shows up only when it is opened.
        if (!platform::IsDirectory(input)) {
            files->push_back(input);
            continue;
        }
        std::vector<std::string> names;
        if (!platform::ListFiles(input, &names)) {
            *error = input + ": cannot read the folder: " + platform::LastError();
            return false;
        }
        size_t before = files->size();
        for (const std::string& name : names)
            if (HasExtension(name, extensions)) files->push_back(JoinPath(input, name));
        if (files->size() == before) {
            *error = input + ": the folder holds no file to convert";
            return false;
        }
    }
    return true;
}

// Writes outputFolder only when a folder is in play, so callers pass in an empty string and read a
// still empty one as a single IN OUT job. After a failure `jobs` may already hold some entries,
// which are not to be run.
PlanStatus PlanJobs(const CommandLine& line, const std::vector<std::string>& inputExtensions,
                    const std::string& extension, std::vector<Job>* jobs, std::string* outputFolder,
                    std::string* error) {
    std::string folder = line.outputFolder;
    std::vector<std::string> inputs = line.positional;
    if (folder.empty()) {
        if (inputs.size() != 2) {
            *error = inputs.size() < 2 ? "give IN OUT, or inputs and -o DIR" : "more than one input needs -o DIR";
            return PlanStatus::kBadArguments;
        }
        if (inputs[1] != "-" && platform::IsDirectory(inputs[1])) {
            folder = inputs[1];
            inputs.pop_back();
        } else if (inputs[0] == "-" || !platform::IsDirectory(inputs[0])) {
            jobs->push_back({inputs[0], inputs[1]});
            return PlanStatus::kOk;
        } else {
            *error = inputs[1] + ": a folder of inputs needs an output folder";
            return PlanStatus::kBadArguments;
        }
    }
    if (inputs.empty()) {
        *error = "no input given";
        return PlanStatus::kBadArguments;
    }
    if (std::find(inputs.begin(), inputs.end(), "-") != inputs.end()) {
        *error = "standard input (-) needs an output name, not -o";
        return PlanStatus::kBadArguments;
    }
    // A missing folder is accepted, as the callers make it later; only something else under that
    // name is refused.
    if (platform::KindOf(folder) != platform::FileKind::kMissing && !platform::IsDirectory(folder)) {
        *error = folder + ": not a folder";
        return PlanStatus::kFailed;
    }
    std::vector<std::string> files;
    if (!ExpandInputs(inputs, inputExtensions, &files, error)) return PlanStatus::kFailed;
    std::set<std::string> outputs;
    for (const std::string& file : files) {
        std::string output = JoinPath(folder, Stem(file) + extension);
        // Inputs "x/a.png" and "y/a.ppm" share the stem "a" and would overwrite each other. The
        // lower-cased key also catches "A.bmp" against "a.bmp", which are one file where names
        // ignore case.
        if (!outputs.insert(Lower(output)).second) {
            *error = "two inputs would both write " + output;
            return PlanStatus::kFailed;
        }
        jobs->push_back({file, output});
    }
    *outputFolder = folder;
    return PlanStatus::kOk;
}

}  // namespace tool
