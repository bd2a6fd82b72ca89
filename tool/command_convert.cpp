// `bmpcodec decode` and `bmpcodec encode`: BMP to PNG/PPM/PAM and back, one
// file or many, on several workers.
#include "tool/codec_session.h"
#include "tool/command_line.h"
#include "tool/commands.h"
#include "tool/image_files.h"
#include "tool/module_loading.h"
#include "tool/output_depth.h"
#include "tool/output_file.h"
#include "tool/platform.h"

#include <cstdio>

namespace tool {
namespace {

const char kDecodeUsage[] =
    "usage: bmpcodec decode [options] IN.bmp OUT.png|OUT.ppm|OUT.pam\n"
    "       bmpcodec decode [options] IN.bmp|FOLDER... -o DIR [--to png|ppm|pam]\n"
    "\n"
    "Reads BMP files through the module and writes PNG (or PPM, PAM) files.\n"
    "Palette BMPs become palette PNGs; a 32-bit BMP whose fourth bytes are all\n"
    "zero becomes an opaque image unless its header names an alpha mask. The\n"
    "resolution and an embedded colour profile are kept. A folder stands for\n"
    "the .bmp files in it; - is standard input or output (PNG unless --to says\n"
    "otherwise). An output is replaced only once the new file is complete.\n"
    "\n"
    "  -o DIR         write the outputs into DIR, named after the inputs\n"
    "  --to FMT       the output format with -o, - or a device: png (default),\n"
    "                 ppm or pam\n"
    "  -j N           run N workers (default: one per processor)\n"
    "  --max-pixels N refuse images of more than N pixels (width x height;\n"
    "                 default 1073741824, 2^30)\n"
    "  -n, --no-clobber  leave existing outputs alone\n"
    "  -f, --force    replace read-only outputs too\n"
    "  -q, --quiet    say nothing but errors\n"
    "  -v, --verbose  one line for every file\n";

const char kEncodeUsage[] =
    "usage: bmpcodec encode [options] IN.png|IN.ppm|IN.pam OUT.bmp\n"
    "       bmpcodec encode [options] IN|FOLDER... -o DIR\n"
    "\n"
    "Writes PNG, PPM, PGM and PAM images as BMP files through the module. A\n"
    "folder stands for the .png, .ppm, .pgm and .pam files in it; - is\n"
    "standard input or output. An output is replaced only once the new file is\n"
    "complete.\n"
    "\n"
    "  --depth D      auto (default): 32 when any pixel is not opaque, 8 for at\n"
    "                 most 256 colours, else 24;\n"
    "                 8: at most 256 colours exactly, more dithered to 3-3-2;\n"
    "                 8rle: the same, RLE8-compressed; 16 (5-5-5); 24;\n"
    "                 32 (with alpha)\n"
    "  --header H     at 32 bits: 124 (default; bit fields and sRGB, so that\n"
    "                 every reader sees the alpha) or 40 (the classic header)\n"
    "  -o DIR         write the outputs into DIR, named after the inputs\n"
    "  -j N           run N workers (default: one per processor)\n"
    "  -n, --no-clobber  leave existing outputs alone\n"
    "  -f, --force    replace read-only outputs too\n"
    "  -q, --quiet    say nothing but errors\n"
    "  -v, --verbose  one line for every file, with the depth chosen\n";

// What every conversion does with its output before and after the work.
class ConvertWorker : public Worker {
public:
    // Keeps a reference to the module, which must therefore outlive the worker, and a copy of the
    // overwrite policy.
    ConvertWorker(const refhost::ModuleLibrary& module, const OverwritePolicy& overwrite)
        : module_(module), overwrite_(overwrite) {}
    // Settles what happens to the output before Convert opens the input, so a skipped or refused
    // job costs no reading or decoding. A skip is a status of its own, while a refusal is a
    // failure that carries DecideOutput's reason.
    JobResult Run(const Job& job, JobProgress& progress) override {
        std::string reason;
        switch (DecideOutput(job.output, overwrite_, &reason)) {
            case OutputDecision::kSkip: {
                JobResult skipped;
                skipped.status = JobResult::Status::kSkipped;
                return skipped;
            }
            case OutputDecision::kRefuse: return JobResult::Failed(reason);
            case OutputDecision::kWrite: break;
        }
        return Convert(job, progress);
    }

protected:
    // Called only once the output may be written. Implementations commit their own PendingOutput
    // and fill in the result's detail; Run does neither.
    virtual JobResult Convert(const Job& job, JobProgress& progress) = 0;
    const refhost::ModuleLibrary& module_;

private:
    OverwritePolicy overwrite_;
};

// Builds the detail text of a decoded file: an indexed image of 640 by 480 with 16 palette entries
// gives "640 x 480, palette of 16 colours". Without a palette, four channels read as RGBA and any
// other count as RGB.
std::string Describe(const Image& image) {
    std::string text = std::to_string(image.width) + " x " + std::to_string(image.height);
    if (image.indexed()) return text + ", palette of " + std::to_string(image.palette.size()) + " colours";
    return text + (image.channels == 4 ? ", RGBA" : ", RGB");
}

class DecodeWorker : public ConvertWorker {
public:
    DecodeWorker(const refhost::ModuleLibrary& module, const OverwritePolicy& overwrite, ImageFormat format,
                 uint64_t maxPixels)
        : ConvertWorker(module, overwrite), format_(format), maxPixels_(maxPixels) {}

protected:
    // DecodeBmpTo feeds the writer, the writer is built on the sink, and the sink on the pending
    // output. The declaration order matters, as destruction runs backwards: the writer goes first
    // and the output last, so neither loses what it refers to. The image only receives the
    // description for the result's detail.
    JobResult Convert(const Job& job, JobProgress& progress) override {
        InputFile input;
        Image image;
        std::string error;
        // Opened before the output object exists, so an unreadable input fails without touching
        // the output.
        if (!OpenInput(job.input, false, &input, &error)) return JobResult::Failed(error);
        // The output is written as the image is decoded.
        PendingOutput output(job.output);
        OutputSink sink(output);
        std::unique_ptr<ImageWriter> writer = MakeImageWriter(format_, sink);
        if (!sink.Open(&error)) return JobResult::Failed(error);
        if (!DecodeBmpTo(module_, input, *writer, &progress, &image, maxPixels_, &error)) {
            // A write failure noted by the sink takes precedence over the decoder's message; when
            // the sink has none, the error from DecodeBmpTo stands.
            const std::string failure = sink.WriteFailure();
            return JobResult::Failed(failure.empty() ? error : failure);
        }
        // The sink must finish before the commit: the || skips Commit when Finish fails, so an
        // output that could not be completed is not committed.
        if (!sink.Finish(&error) || !output.Commit(&error)) return JobResult::Failed(error);
        JobResult result;
        result.detail = Describe(image);
        return result;
    }

private:
    ImageFormat format_;
    uint64_t maxPixels_;
};

// The depth held here may still be kDepthAuto. PrepareForDepth settles it for each file, so the
// files of one batch can come out at different depths.
class EncodeWorker : public ConvertWorker {
public:
    EncodeWorker(const refhost::ModuleLibrary& module, const OverwritePolicy& overwrite, int32_t depth,
                 bool classicHeader)
        : ConvertWorker(module, overwrite), depth_(depth), classicHeader_(classicHeader) {}

protected:
    // Goes from file bytes to an Image, then to a PreparedImage at a settled depth, then to the
    // module. The result's texts are put together before EncodeBmp because the image is moved into
    // that call and its palette could not be counted afterwards.
    JobResult Convert(const Job& job, JobProgress& progress) override {
        InputFile input;
        Image image;
        std::string error;
        if (!OpenInput(job.input, true, &input, &error) || !DecodeImageBytes(input.bytes, &image, &error))
            return JobResult::Failed(error);
        // Assigning an empty vector gives the memory back, where clear() would keep the capacity.
        // The file's bytes are not needed once decoded, and the pixels take up memory as well.
        input.bytes = std::vector<uint8_t>();
        PreparedImage prepared = PrepareForDepth(std::move(image), depth_);
        JobResult result;
        result.category = DepthName(prepared.depth);
        result.detail = Detail(prepared);
        if (prepared.alphaDropped)
            result.note = "transparency dropped: BMP below 32 bits has none (--depth 32 keeps it)";
        EncodeSettings settings;
        settings.depth = prepared.depth;
        // Only 32 bits with alpha gets the bit-field header, so --header has no effect at other
        // depths. The test uses the settled depth, as depth_ may be auto.
        settings.alphaBitFields = prepared.depth == kDepth32Alpha && !classicHeader_;
        PendingOutput output(job.output);
        if (!EncodeBmp(module_, std::move(prepared.image), settings, output, &progress, &error) ||
            !output.Commit(&error))
            return JobResult::Failed(error);
        return result;
    }

private:
    // Names the depth and adds how the colours fared: an 8-bit image that kept its 12 colours adds
    // ", exact palette of 12 colours", one that did not adds the dithering instead.
    static std::string Detail(const PreparedImage& prepared) {
        std::string text = DepthName(prepared.depth);
        const Image& image = prepared.image;
        if (prepared.depth == kDepth8 || prepared.depth == kDepth8RLE) {
            if (prepared.exactPalette) text += ", exact palette of " + std::to_string(image.palette.size()) + " colours";
            else text += ", dithered to the 3-3-2 palette";
        } else if (prepared.depth == kDepth32Alpha) {
            text += " with alpha";
        }
        if (prepared.alphaDropped) text += ", transparency dropped";
        return text;
    }

    int32_t depth_;
    bool classicHeader_;
};

// Standard output, or an existing file that is not a regular one.
bool IsStream(const std::string& output) {
    return output == "-" || platform::KindOf(output) == platform::FileKind::kOther;
}

// The output folder of -o, made once the inputs are known to be there.
bool MakeOutputFolder(const std::string& folder, std::string* error) {
    // An empty folder means a single IN OUT job, which has no folder to make.
    if (folder.empty() || platform::MakeDirectory(folder)) return true;
    *error = folder + ": cannot make the output folder: " + platform::LastError();
    return false;
}

// The options decode and encode share; each command then switches on its own. ParseCommandLine
// reports one left off as unknown.
OptionSet ConvertOptions() {
    OptionSet allowed;
    allowed.output = allowed.jobs = allowed.overwrite = allowed.verbosity = true;
    return allowed;
}

BatchOptions BatchOf(const CommandLine& line, const char* verb) {
    BatchOptions batch;
    batch.workers = line.jobs;
    batch.verbosity = line.verbosity;
    batch.verb = verb;
    return batch;
}

}  // namespace

// Settles the arguments, jobs and format first, then loads the module, and makes the output folder
// last, so a wrong command line or an unusable module leaves no new folder behind. Bad arguments
// give 2 and other failures before the batch 1; after that the status is RunBatch's.
int RunDecode(const GlobalOptions& options, const Args& args) {
    CommandLine line;
    std::string error;
    OptionSet allowed = ConvertOptions();
    allowed.to = allowed.maxPixels = true;
    if (!ParseCommandLine(args, allowed, &line, &error)) return UsageError("decode", error);
    if (line.help) {
        std::fputs(kDecodeUsage, stdout);
        return 0;
    }
    // Standard output, a FIFO or a device: no extension says the format.
    const bool toStream = line.outputFolder.empty() && line.positional.size() == 2 && IsStream(line.positional[1]);
    ImageFormat format = ImageFormat::Png;
    if (!line.to.empty()) {
        if (line.outputFolder.empty() && !toStream)
            return UsageError("decode", "--to goes with -o or -; otherwise the output's extension decides");
        // A made-up name such as "x.ppm" lets FormatOfPath read the option, so --to and file
        // extensions follow the same rules.
        format = FormatOfPath("x." + line.to);
        if (format == ImageFormat::Bmp || format == ImageFormat::Unknown)
            return UsageError("decode", "--to takes png, ppm or pam");
    }
    std::vector<Job> jobs;
    std::string folder;
    // With -o the format's extension goes into every output name, so --to has to be read before
    // the jobs are planned.
    PlanStatus plan = PlanJobs(line, {".bmp", ".dib"}, ExtensionOf(format), &jobs, &folder, &error);
    if (plan == PlanStatus::kBadArguments) return UsageError("decode", error);
    if (plan == PlanStatus::kFailed) return Failure(error);
    // An empty folder after a good plan means exactly one job, so jobs[0] exists. Its extension
    // decides the format and replaces the PNG default.
    if (folder.empty() && !toStream) {
        format = FormatOfPath(jobs[0].output);
        if (format == ImageFormat::Bmp || format == ImageFormat::Unknown)
            return UsageError("decode", jobs[0].output + ": the output must end in .png, .ppm or .pam");
    }
    auto module = LoadModuleOrComplain(options);
    if (!module) return 1;
    if (!MakeOutputFolder(folder, &error)) return Failure(error);
    // Each call of the lambda makes a new worker. It captures this function's locals by reference,
    // and the workers refer to the module, so neither may be used after the return.
    return RunBatch(jobs, [&] { return std::make_unique<DecodeWorker>(*module, line.overwrite, format, line.maxPixels); },
                    BatchOf(line, "decoded"));
}

int RunEncode(const GlobalOptions& options, const Args& args) {
    CommandLine line;
    std::string error;
    OptionSet allowed = ConvertOptions();
    allowed.depth = allowed.header = true;
    if (!ParseCommandLine(args, allowed, &line, &error)) return UsageError("encode", error);
    if (line.help) {
        std::fputs(kEncodeUsage, stdout);
        return 0;
    }
    // Without --depth this stays auto, and each file gets a depth of its own.
    int32_t depth = kDepthAuto;
    if (!line.depth.empty() && !ParseDepth(line.depth, &depth))
        return UsageError("encode", "--depth takes auto, 8, 8rle, 16, 24 or 32");
    if (!line.header.empty() && line.header != "40" && line.header != "124")
        return UsageError("encode", "--header takes 40 or 124");
    std::vector<Job> jobs;
    std::string folder;
    PlanStatus plan = PlanJobs(line, {".png", ".ppm", ".pgm", ".pam"}, ".bmp", &jobs, &folder, &error);
    if (plan == PlanStatus::kBadArguments) return UsageError("encode", error);
    if (plan == PlanStatus::kFailed) return Failure(error);
    // A stream has no extension to check, and names in a folder were built with .bmp, so only a
    // single regular output is tested.
    if (folder.empty() && !IsStream(jobs[0].output) && FormatOfPath(jobs[0].output) != ImageFormat::Bmp)
        return UsageError("encode", jobs[0].output + ": the output must end in .bmp");
    auto module = LoadModuleOrComplain(options);
    if (!module) return 1;
    if (!MakeOutputFolder(folder, &error)) return Failure(error);
    const bool classic = line.header == "40";
    return RunBatch(jobs, [&] { return std::make_unique<EncodeWorker>(*module, line.overwrite, depth, classic); },
                    BatchOf(line, "encoded"));
}

}  // namespace tool
