// The codec's speed beside its peers, in one run: every decode path through
// the module beside Wuffs, stb_image and a memcpy of the output, and every
// encode path beside stb_image_write, at 4096 x 4096 and at 640 x 480; the
// dither's cost a pixel on narrow and wide rows; the peak-memory check
// (decoding a 24-bit image into a receptor that keeps nothing must grow the
// process by less than 1 MiB); and instructions per pixel counted by
// callgrind on 1024 x 1024 images, each case run once in a child process
// under valgrind. It exits non-zero when a goal is missed.
//
//   codec_bench [--size W H] [--runs N] [--no-callgrind] [--baseline MODULE] [--only TEXT]
//   codec_bench --single PATH CONTENDER W H [--module MODULE] [--times N]
//       (one run, or N in a row; for callgrind and perf)
//
// --baseline names the module of an earlier build, measured in the same runs
// for the goals stated against it (and counted by callgrind beside this one);
// --only measures just the paths whose names hold TEXT, and the dither's
// widths where "dither widths" holds it (and skips the memory and callgrind
// checks).
#include "bench/peak_memory.h"
#include "bench/read_bench.h"
#include "bench/write_bench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

bool RunOnce(const refhost::ModuleLibrary& module, const std::string& path, const std::string& contender,
             int32_t width, int32_t height, int times) {
    return path.rfind("read ", 0) == 0 ? bench::RunReadOnce(module, path, contender, width, height, times)
                                       : bench::RunWriteOnce(module, path, contender, width, height, times);
}

// Instructions of one run of `contender` on `path` under callgrind, per
// pixel; -1 when it could not be counted.
double CountInstructions(const std::string& exe, const std::string& path, const std::string& contender,
                         const std::string& moduleFile, int32_t width, int32_t height) {
    const std::string out = "/tmp/codec_bench.callgrind." + std::to_string(getpid());
    std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out +
                          " --toggle-collect=bench_measured_run '" + exe + "' --single '" + path + "' '" + contender +
                          "' " + std::to_string(width) + " " + std::to_string(height);
    if (!moduleFile.empty()) command += " --module '" + moduleFile + "'";
    command += " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return -1;
    double total = -1;
    if (FILE* f = std::fopen(out.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "summary:", 8) == 0) total = std::atof(line + 8);
        std::fclose(f);
    }
    std::remove(out.c_str());
    return total < 0 ? -1 : total / (double(width) * height);
}

void RunCallgrind(const std::string& baselineFile, int32_t width, int32_t height) {
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return;
    std::printf("Instructions per pixel (callgrind, %d x %d, one run)\n\n", width, height);
    std::printf("%-26s %9s %9s %9s %9s %9s\n", "path", "module", "lean", "Wuffs", "stb", baselineFile.empty() ? "" : "base");
    const auto row = [&](const std::string& path, const std::vector<std::string>& contenders) {
        std::printf("%-26s", path.c_str());
        for (const char* contender : {"module", "lean", "Wuffs", "stb"}) {
            bool has = false;
            for (const std::string& c : contenders) has = has || c == contender;
            if (!has) {
                std::printf(" %9s", "-");
                continue;
            }
            const double count = CountInstructions(exe, path, contender, "", width, height);
            if (count < 0) std::printf(" %9s", "-");  // stb_image on a file it cannot read
            else std::printf(" %9.2f", count);
        }
        if (!baselineFile.empty()) {
            const double count = CountInstructions(exe, path, "module", baselineFile, width, height);
            std::printf(" %9.2f", count);
        }
        std::printf("\n");
        std::fflush(stdout);
    };
    for (const std::string& path : bench::ReadPathNames()) row(path, bench::ReadContenderNames());
    for (const std::string& path : bench::WritePathNames()) row(path, bench::WriteContenderNames());
}

int Usage() {
    std::fprintf(stderr,
                 "usage: codec_bench [--size W H] [--runs N] [--no-callgrind] [--baseline MODULE] [--only TEXT]\n"
                 "       codec_bench --single PATH CONTENDER W H [--module MODULE] [--times N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::pair<int32_t, int32_t>> sizes = {{4096, 4096}, {640, 480}};
    int runs = 7, times = 1;
    bool callgrind = true;
    std::string single, contender, moduleFile = refhost::ModuleLibrary::DefaultPath(), baselineFile, only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 2 < argc) {
            sizes = {{std::atoi(argv[i + 1]), std::atoi(argv[i + 2])}};
            i += 2;
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--no-callgrind") {
            callgrind = false;
        } else if (arg == "--baseline" && i + 1 < argc) {
            baselineFile = argv[++i];
        } else if (arg == "--times" && i + 1 < argc) {
            times = std::atoi(argv[++i]);
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--module" && i + 1 < argc) {
            moduleFile = argv[++i];
        } else if (arg == "--single" && i + 4 < argc) {
            single = argv[i + 1];
            contender = argv[i + 2];
            sizes = {{std::atoi(argv[i + 3]), std::atoi(argv[i + 4])}};
            i += 4;
        } else {
            return Usage();
        }
    }
    for (const auto& [w, h] : sizes)
        if (w < 1 || h < 1) return Usage();
    if (runs < 1) return Usage();
    std::string error;
    auto module = refhost::ModuleLibrary::Load(moduleFile, &error);
    if (!module) {
        std::fprintf(stderr, "cannot load the module %s: %s\n", moduleFile.c_str(), error.c_str());
        return 2;
    }
    if (!single.empty())
        return RunOnce(*module, single, contender, sizes[0].first, sizes[0].second, times) ? 0 : 1;
    std::unique_ptr<refhost::ModuleLibrary> baseline;
    if (!baselineFile.empty()) {
        baseline = refhost::ModuleLibrary::Load(baselineFile, &error);
        if (!baseline) {
            std::fprintf(stderr, "cannot load the baseline module %s: %s\n", baselineFile.c_str(), error.c_str());
            return 2;
        }
    }

    int missed = 0;
    for (const auto& [w, h] : sizes) missed += bench::RunReadTable(*module, baseline.get(), w, h, runs, only);
    for (const auto& [w, h] : sizes) missed += bench::RunWriteTable(*module, w, h, runs, only);
    const bool widths = only.empty() || std::string("dither widths").find(only) != std::string::npos;
    if (widths) missed += bench::RunDitherWidths(*module, 3 * runs);
    if (!only.empty()) return missed == 0 ? 0 : 1;
    const bench::PeakGrowth peak = bench::PeakGrowthOfRead(*module, 4096, 4096);
    if (peak.measured) {
        const bool met = peak.bytes < (1 << 20);
        std::printf("Peak memory: decoding a 4096 x 4096 24-bit file into a receptor that keeps no image grew the\n"
                    "process by %.0f KiB (goal < 1024 KiB): %s\n\n",
                    double(peak.bytes) / 1024, met ? "met" : "MISSED");
        missed += met ? 0 : 1;
    } else {
        std::printf("Peak memory: not measured here (%s)\n\n", peak.why.c_str());
    }
    std::printf("%d goal%s missed\n\n", missed, missed == 1 ? "" : "s");
    if (callgrind) RunCallgrind(baselineFile, 1024, 1024);
    return missed == 0 ? 0 : 1;
}
