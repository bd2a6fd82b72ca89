// `bmpcodec decode` and `bmpcodec encode`: BMP to PNG/PPM/PAM and back, one
// file or many, on several workers.
#include "tool/codec_session.h"
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/image_files.h"
#include "tool/module_loading.h"
#include "tool/output_file.h"

#include <cstdio>

namespace tool {
namespace {

const char kDecodeUsage[] =
    "usage: bmpcodec decode IN.bmp OUT.png|OUT.ppm|OUT.pam\n"
    "       bmpcodec decode IN.bmp|FOLDER... -o DIR [--to png|ppm|pam] [-j N]\n"
    "\n"
    "Reads BMP files through the module and writes PNG (or PPM, PAM) files.\n"
    "Palette BMPs become palette PNGs; a 32-bit BMP whose fourth bytes are all\n"
    "zero becomes an opaque image, one with any other fourth byte keeps it as\n"
    "alpha. A folder stands for the .bmp files in it. An existing output is\n"
    "replaced only once the new file is complete.\n"
    "\n"
    "  -o DIR     write the outputs into DIR, named after the inputs\n"
    "  --to FMT   the output format with -o: png (default), ppm or pam\n"
    "  -j N       run N workers (default: one per processor)\n";

const char kEncodeUsage[] =
    "usage: bmpcodec encode IN.png|IN.ppm|IN.pam OUT.bmp [--depth D]\n"
    "       bmpcodec encode IN|FOLDER... -o DIR [--depth D] [-j N]\n"
    "\n"
    "Writes images as BMP files through the module. A folder stands for the\n"
    ".png, .ppm and .pam files in it. An existing output is replaced only once\n"
    "the new file is complete.\n"
    "\n"
    "  --depth D  8 (palette; RGB input is dithered to 3-3-2), 8rle (the same,\n"
    "             RLE8-compressed), 16 (5-5-5), 24 (default), 32 (with alpha)\n"
    "  -o DIR     write the outputs into DIR, named after the inputs\n"
    "  -j N       run N workers (default: one per processor)\n";

int Usage(const char* usage, const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "bmpcodec: %s\n", error.c_str());
    std::fputs(usage, stderr);
    return 2;
}

class DecodeWorker : public Worker {
public:
    DecodeWorker(const refhost::ModuleLibrary& module, ImageFormat format) : module_(module), format_(format) {}
    bool Run(const Job& job, JobProgress& progress, std::string* error) override {
        Image image;
        if (!DecodeBmpFile(module_, job.input, &image, &progress, error)) return false;
        PendingOutput output(job.output);
        std::string writeError;
        if (!WriteImageFile(output.temporaryPath(), format_, image, &writeError)) {
            *error = job.output + ": " + writeError;
            return false;
        }
        return output.Commit(error);
    }

private:
    const refhost::ModuleLibrary& module_;
    ImageFormat format_;
};

class EncodeWorker : public Worker {
public:
    EncodeWorker(const refhost::ModuleLibrary& module, int32_t depth) : module_(module), depth_(depth) {}
    bool Run(const Job& job, JobProgress& progress, std::string* error) override {
        Image image;
        if (!ReadImageFile(job.input, &image, error)) return false;
        PendingOutput output(job.output);
        return EncodeBmpFile(module_, image, depth_, output.temporaryPath(), &progress, error) && output.Commit(error);
    }

private:
    const refhost::ModuleLibrary& module_;
    int32_t depth_;
};

}  // namespace

int RunDecode(const GlobalOptions& options, const Args& args) {
    CommandLine line;
    std::string error;
    OptionSet allowed;
    allowed.output = allowed.jobs = allowed.to = true;
    if (!ParseCommandLine(args, allowed, &line, &error)) return Usage(kDecodeUsage, error);
    if (line.help) {
        std::fputs(kDecodeUsage, stdout);
        return 0;
    }
    ImageFormat format = ImageFormat::Png;
    if (!line.to.empty()) {
        if (line.outputFolder.empty()) return Usage(kDecodeUsage, "--to goes with -o; otherwise the output's extension decides");
        format = FormatOfPath("x." + line.to);
        if (format == ImageFormat::Bmp || format == ImageFormat::Unknown) return Usage(kDecodeUsage, "--to takes png, ppm or pam");
    }
    std::vector<Job> jobs;
    if (!PlanJobs(line, {".bmp", ".dib"}, ExtensionOf(format), &jobs, &error)) return Usage(kDecodeUsage, error);
    if (line.outputFolder.empty() && jobs.size() == 1 && line.positional.size() == 2 &&
        jobs[0].output == line.positional[1]) {
        format = FormatOfPath(jobs[0].output);
        if (format == ImageFormat::Bmp || format == ImageFormat::Unknown)
            return Usage(kDecodeUsage, jobs[0].output + ": the output must end in .png, .ppm or .pam");
    }
    auto module = LoadModuleOrComplain(options);
    if (!module) return 1;
    BatchOptions batch;
    batch.workers = line.jobs;
    batch.verb = "decoded";
    return RunBatch(jobs, [&] { return std::make_unique<DecodeWorker>(*module, format); }, batch);
}

int RunEncode(const GlobalOptions& options, const Args& args) {
    CommandLine line;
    std::string error;
    OptionSet allowed;
    allowed.output = allowed.jobs = allowed.depth = true;
    if (!ParseCommandLine(args, allowed, &line, &error)) return Usage(kEncodeUsage, error);
    if (line.help) {
        std::fputs(kEncodeUsage, stdout);
        return 0;
    }
    int32_t depth = kDepth24;
    if (!line.depth.empty() && !ParseDepth(line.depth, &depth))
        return Usage(kEncodeUsage, "--depth takes 8, 8rle, 16, 24 or 32");
    std::vector<Job> jobs;
    if (!PlanJobs(line, {".png", ".ppm", ".pam"}, ".bmp", &jobs, &error)) return Usage(kEncodeUsage, error);
    if (line.outputFolder.empty() && jobs.size() == 1 && FormatOfPath(jobs[0].output) != ImageFormat::Bmp)
        return Usage(kEncodeUsage, jobs[0].output + ": the output must end in .bmp");
    auto module = LoadModuleOrComplain(options);
    if (!module) return 1;
    BatchOptions batch;
    batch.workers = line.jobs;
    batch.verb = "encoded";
    return RunBatch(jobs, [&] { return std::make_unique<EncodeWorker>(*module, depth); }, batch);
}

}  // namespace tool
