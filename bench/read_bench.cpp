// Each path is decoded by every contender in turns:
//   module   the module through the reference host (one host session for all
//            runs, as a host that reads many files keeps one; a new
//            instance and reader for every decode; a stream served from
//            memory) into a receptor that copies every row into a whole
//            image kept between runs, as a host that keeps the image does;
//   lean     the same into a receptor that keeps no image: the module's own
//            work through the interface, with the host's Read;
//   Wuffs    Wuffs' decoder into a destination kept between runs;
//   stb      stb_image, where it reads the file;
//   memcpy   one copy of the output bytes between page-placed buffers;
//   read     the host's Read alone: the file copied into a block of 64 KiB,
//            placed as the module places its own;
//   rows     the copying receptor's own work alone: one row, kept in cache,
//            copied into every row of its image (placed as the image is);
//   baseline the module of an earlier build, copying as `module` does.
#include "bench/read_bench.h"

#include "bench/bench_images.h"
#include "bench/lean_receptor.h"
#include "bench/placed_buffer.h"
#include "bench/timing.h"
#include "bench/wuffs_peer.h"
#include "refhost/instance.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace bench {
namespace {

// Goals beyond those against Wuffs and stb_image, against another figure
// of the same run.
enum class Against { kNothing, kMemcpy, kRle8, kBaseline };

struct ReadPath {
    const char* name;
    Stored stored;
    int32_t kind;       // asked of the receptor
    WuffsOutput wuffs;  // the same layout from Wuffs
    int stbChannels;    // 0: stb_image cannot read the file
    double stbGoal;     // module / stb_image, for 4096 x 4096 images and larger; 0: none
    Against against;
    double goal;        // module rate / that figure's rate
    bool goalLargeOnly; // the goal holds for 4096 x 4096 images and larger
};

const ReadPath kPaths[] = {
    {"24-bit -> RGB", Stored::k24, kPixelRGB, kWuffsRgb, 3, 6, Against::kNothing, 0, false},
    {"24-bit -> RGBA", Stored::k24, kPixelRGBA, kWuffsRgba, 4, 7.5, Against::kNothing, 0, false},
    {"32-bit -> RGBA", Stored::k32, kPixelRGBA, kWuffsRgba, 4, 7.5, Against::kNothing, 0, false},
    {"8-bit -> RGB", Stored::k8, kPixelRGB, kWuffsRgb, 3, 13, Against::kNothing, 0, false},
    {"8-bit -> RGBA", Stored::k8, kPixelRGBA, kWuffsRgba, 4, 0, Against::kNothing, 0, false},
    {"8-bit -> indices", Stored::k8, kPixelIndexed, kWuffsIndices, 0, 0, Against::kMemcpy, 0.8, false},
    {"4-bit -> RGB", Stored::k4, kPixelRGB, kWuffsRgb, 3, 5, Against::kNothing, 0, false},
    {"2-bit -> RGB", Stored::k2, kPixelRGB, kWuffsRgb, 0, 0, Against::kNothing, 0, false},
    {"1-bit -> RGB", Stored::k1, kPixelRGB, kWuffsRgb, 3, 5, Against::kNothing, 0, false},
    {"16-bit 555 -> RGB", Stored::k16x555, kPixelRGB, kWuffsRgb, 3, 3, Against::kBaseline, 2.5, false},
    {"16-bit 565 -> RGB", Stored::k16x565, kPixelRGB, kWuffsRgb, 3, 3, Against::kBaseline, 2.5, false},
    {"RLE8 -> RGB", Stored::kRle8, kPixelRGB, kWuffsRgb, 0, 0, Against::kMemcpy, 0.5, true},
    {"RLE4 -> RGB", Stored::kRle4, kPixelRGB, kWuffsRgb, 0, 0, Against::kRle8, 0.8, false},
};

// The images for which the goals marked large-only hold.
constexpr double kLargePixels = 4096.0 * 4096.0;

// Every path: the module at least 1.0 x Wuffs, and 1.3 x with a receptor
// that keeps no image.
constexpr double kWuffsGoal = 1.0;
constexpr double kLeanWuffsGoal = 1.3;

// The table's columns: the path, the rates, the ratios and the other goal.
constexpr const char* kLine = "%-18s %7s %7s %7s %7s %7s %7s %7s %7s %7s %8s %8s %10s  %s\n";

// The module reads stored rows in blocks of up to 64 KiB.
constexpr size_t kReadBlockBytes = 64 * 1024;

int ChannelsOf(int32_t kind) { return kind == kPixelRGB ? 3 : kind == kPixelRGBA ? 4 : 1; }

// A host session of one module for all runs: its receptors, copying and
// keeping nothing, and the file as a read source.
struct ReadSession {
    ReadSession(const refhost::ModuleLibrary& module, int32_t kind, refhost::MemoryFilePtr file,
                std::vector<uint8_t>* image)
        : env(module),
          copying(env.Make<LeanReceptor>(kind, true, image)),
          keepingNone(env.Make<LeanReceptor>(kind, false, image)),
          source(env.AddMemorySource(std::move(file))) {}

    refhost::Environment env;
    LeanReceptor& copying;
    LeanReceptor& keepingNone;
    uint32_t source;
};

// What the contenders of one path at one size share, made before any timing.
struct Setup {
    const ReadPath* path = nullptr;
    int32_t width = 0, height = 0;
    refhost::MemoryFilePtr file;
    std::vector<uint8_t> image;        // the copying receptor's, as a host holds it
    std::vector<uint8_t> wuffsPixels;  // Wuffs' destination
    std::unique_ptr<WuffsPeer, void (*)(WuffsPeer*)> wuffs{nullptr, &WuffsPeerFree};
    PlacedBuffer from, to;             // the memcpy, 0 apart modulo the page
    PlacedBuffer row;                  // the rows' copy: one row at the image's place in a page
    PlacedBuffer block;                // the Read's copy: a block placed as the module places its own
    std::unique_ptr<ReadSession> session, baselineSession;
};

std::unique_ptr<Setup> MakeSetup(const ReadPath& path, int32_t width, int32_t height) {
    auto setup = std::make_unique<Setup>();
    setup->path = &path;
    setup->width = width;
    setup->height = height;
    setup->file = refhost::MakeMemoryFile(MakeFile(path.stored, width, height));
    const size_t outBytes =
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(ChannelsOf(path.kind));
    setup->image.resize(outBytes);
    setup->wuffs.reset(WuffsPeerNew());
    setup->wuffsPixels.resize(
        WuffsPeerBufferBytes(path.wuffs, static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    setup->from = PlacedBuffer(outBytes, 0, 1);
    setup->to = PlacedBuffer(outBytes, 0, 0);
    const size_t rowBytes = outBytes / static_cast<size_t>(height);
    setup->row = PlacedBuffer(rowBytes, PageDistance(setup->image.data(), nullptr), 2);
    setup->block = PlacedBuffer(kReadBlockBytes, kPageBytes / 2, 0);
    const size_t distance = PageDistance(setup->to.data(), setup->from.data());
    if (distance >= 1 && distance < 64) return nullptr;  // cannot happen: both are placed at offset 0
    return setup;
}

bool ModuleRead(ReadSession& session, const Setup& s, bool keepImage) {
    LeanReceptor& receptor = keepImage ? session.copying : session.keepingNone;
    VekResult result = kErrGeneric;
    {
        refhost::Instance instance(session.env);
        auto reader = instance.Get<IVekReader>(kIidVekReader, &result);
        if (reader && reader->ops->SetReadSource(reader.get(), session.source) == kVekOk)
            result = reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReceptorPixels);
    }
    return result == kVekOk && receptor.ended() && receptor.kind() == s.path->kind;
}

bool WuffsRead(Setup& s) {
    uint32_t width = 0, height = 0;
    const char* error = nullptr;
    const bool ok = WuffsPeerDecode(s.wuffs.get(), s.file->bytes.data(), s.file->bytes.size(), s.path->wuffs,
                                    s.wuffsPixels.data(), s.wuffsPixels.size(), &width, &height, &error) != 0;
    if (!ok) std::fprintf(stderr, "Wuffs: %s\n", error != nullptr ? error : "failed");
    return ok && width == static_cast<uint32_t>(s.width) && height == static_cast<uint32_t>(s.height);
}

bool StbRead(Setup& s) {
    const std::vector<uint8_t>& bytes = s.file->bytes;
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, s.path->stbChannels);
    const bool ok = pixels != nullptr && w == s.width && h == s.height;
    stbi_image_free(pixels);
    return ok;
}

bool CopyFile(Setup& s) {
    const std::vector<uint8_t>& bytes = s.file->bytes;
    for (size_t at = 0; at < bytes.size(); at += kReadBlockBytes)
        std::memcpy(s.block.data(), bytes.data() + at, std::min(kReadBlockBytes, bytes.size() - at));
    return s.block.data()[0] == 'B' || bytes.size() > kReadBlockBytes;
}

bool CopyRows(Setup& s) {
    const size_t rowBytes = s.row.size();
    for (int32_t y = s.height - 1; y >= 0; --y)
        std::memcpy(s.image.data() + static_cast<size_t>(y) * rowBytes, s.row.data(), rowBytes);
    return s.image[s.image.size() / 2] == 2;
}

bool CopyOutput(Setup& s) {
    std::memcpy(s.to.data(), s.from.data(), s.to.size());
    return s.to.data()[s.to.size() / 2] == 1;
}

// The contenders of a path, in the order of the table's columns; those the
// path has not (stb_image on files it cannot read, a missing baseline) are
// left out.
std::vector<Contender> ContendersOf(const refhost::ModuleLibrary& module, const refhost::ModuleLibrary* baseline,
                                    Setup& s) {
    s.session = std::make_unique<ReadSession>(module, s.path->kind, s.file, &s.image);
    ReadSession& session = *s.session;
    std::vector<Contender> contenders = {
        {"module", [&session, &s] { return ModuleRead(session, s, true); }},
        {"lean", [&session, &s] { return ModuleRead(session, s, false); }},
        {"memcpy", [&s] { return CopyOutput(s); }},
        {"read", [&s] { return CopyFile(s); }},
        {"rows", [&s] { return CopyRows(s); }},
    };
    if (s.wuffs) contenders.push_back({"Wuffs", [&s] { return WuffsRead(s); }});
    if (s.path->stbChannels != 0) contenders.push_back({"stb", [&s] { return StbRead(s); }});
    if (baseline != nullptr) {
        s.baselineSession = std::make_unique<ReadSession>(*baseline, s.path->kind, s.file, &s.image);
        ReadSession& old = *s.baselineSession;
        contenders.push_back({"baseline", [&old, &s] { return ModuleRead(old, s, true); }});
    }
    return contenders;
}

// Megapixels a second of each contender of a path, by name; 0 when absent,
// negative when it failed.
struct Rates {
    std::vector<std::pair<std::string, double>> byName;
    double operator[](const std::string& name) const {
        for (const auto& [n, rate] : byName)
            if (n == name) return rate;
        return 0;
    }
};

// One goal: the module's rate (with the copying receptor, or the lean one)
// over another rate, against its least value. The host's own copies bound
// the module's rate whatever the module does: the Read alone for the lean
// receptor, the Read and the row copies one after the other for the
// copying one.
struct Goal {
    std::string what;
    double ratio;
    double least;
    double against;    // the other rate
    bool copying;      // the goal is on the copying receptor's rate
    bool met() const { return ratio >= least; }
};

std::string Unmet(const std::string& path, const Goal& goal, const Rates& rates) {
    if (goal.against <= 0) return "MISSED  " + path + ": " + goal.what + ": the other rate was not measured";
    const double needed = goal.least * goal.against, read = rates["read"], rows = rates["rows"];
    const double host = goal.copying && read > 0 && rows > 0 ? 1 / (1 / read + 1 / rows) : read;
    char text[512];
    std::snprintf(text, sizeof text, "MISSED  %s: %s %.2f, goal >= %.2f: %.0f Mpixel/s needed; the host's own copies alone%s %.0f (%s)",
                  path.c_str(), goal.what.c_str(), goal.ratio, goal.least, needed,
                  goal.copying ? " (read and rows)" : " (read)", host,
                  needed > host ? "out of reach whatever the module does" : "within reach");
    if (!goal.copying) return text;
    // What a copying host gets at best: the module's work, then its own copy.
    const double lean = rates["lean"];
    const double sum = lean > 0 && rows > 0 ? 1 / (1 / lean + 1 / rows) : 0;
    char split[256];
    std::snprintf(split, sizeof split, ";\n        the module's work (lean) %.0f, the receptor's copy alone (rows) %.0f, one after the other %.0f",
                  lean, rows, sum);
    return text + std::string(split);
}

std::string Cell(double rate) {
    char text[32];
    if (rate == 0) return "-";
    if (rate < 0) return "failed";
    std::snprintf(text, sizeof text, "%.0f", rate);
    return text;
}

std::string RatioCell(const Goal* goal, double ratio) {
    char text[32];
    if (ratio <= 0) return "-";
    std::snprintf(text, sizeof text, "%.2f%s", ratio, goal != nullptr && !goal->met() ? "!" : " ");
    return text;
}

}  // namespace

namespace {

// The goals of one path, with the ratio column texts for module/stb and "other".
std::vector<Goal> GoalsOf(const ReadPath& path, const Rates& rates, double rle8Rate, bool large, std::string* stbText,
                          std::string* otherText) {
    const double m = rates["module"], lean = rates["lean"], wuffs = rates["Wuffs"], stb = rates["stb"];
    const auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : 0.0; };
    std::vector<Goal> goals = {{"module/Wuffs", ratio(m, wuffs), kWuffsGoal, wuffs, true},
                               {"lean/Wuffs", ratio(lean, wuffs), kLeanWuffsGoal, wuffs, false}};
    char text[64] = "-";
    if (path.stbGoal > 0 && large) {
        goals.push_back({"module/stb", ratio(m, stb), path.stbGoal, stb, true});
        std::snprintf(text, sizeof text, "%s(>=%g)", RatioCell(&goals.back(), goals.back().ratio).c_str(), path.stbGoal);
    } else if (stb > 0) {
        std::snprintf(text, sizeof text, "%.2f", ratio(m, stb));
    }
    *stbText = text;
    const char* figure = nullptr;
    double against = 0;
    switch (path.against) {
        case Against::kMemcpy: figure = "memcpy", against = rates["memcpy"]; break;
        case Against::kRle8: figure = "RLE8", against = rle8Rate; break;
        case Against::kBaseline: figure = "baseline", against = rates["baseline"]; break;
        case Against::kNothing: break;
    }
    otherText->clear();
    if (figure == nullptr) return goals;
    if (against == 0) {
        *otherText = std::string("against ") + figure +
                     (path.against == Against::kBaseline ? ": not measured (no --baseline)" : ": not in this run");
    } else if (path.goalLargeOnly && !large) {
        std::snprintf(text, sizeof text, "%.2f of %s", ratio(m, against), figure);
        *otherText = text;
    } else {
        goals.push_back({std::string("module/") + figure, ratio(m, against), path.goal, against, true});
        std::snprintf(text, sizeof text, "%s of %s (>= %.1f)", RatioCell(&goals.back(), goals.back().ratio).c_str(),
                      figure, path.goal);
        *otherText = text;
    }
    return goals;
}

}  // namespace

int RunReadTable(const refhost::ModuleLibrary& module, const refhost::ModuleLibrary* baseline, int32_t width,
                 int32_t height, int runs, const std::string& only) {
    bool any = false;
    for (const ReadPath& path : kPaths) any = any || std::string(path.name).find(only) != std::string::npos;
    if (!any) return 0;
    const double megapixels = double(width) * height / 1e6;
    const bool large = double(width) * height >= kLargePixels;
    const int repeats = RepeatsFor(double(width) * height);
    std::printf("read %d x %d (%.2f Mpixel), median of %d runs%s, Mpixel/s\n\n", width, height, megapixels, runs,
                repeats > 1 ? (" of " + std::to_string(repeats) + " decodes").c_str() : "");
    std::printf(kLine, "path", "module", "lean", "Wuffs", "stb", "memcpy", "read", "rows", "l+r",
                baseline != nullptr ? "base" : "", "mod/Wuf", "lean/Wuf", "mod/stb", "other");
    std::vector<std::string> missed;
    double rle8Rate = 0;
    for (const ReadPath& path : kPaths) {
        if (std::string(path.name).find(only) == std::string::npos) continue;
        std::unique_ptr<Setup> setup = MakeSetup(path, width, height);
        if (!setup) {
            std::printf("%-18s cannot be set up\n", path.name);
            missed.push_back(std::string("MISSED  ") + path.name + ": cannot be set up");
            continue;
        }
        const std::vector<Contender> contenders = ContendersOf(module, baseline, *setup);
        const std::vector<double> seconds = MedianSeconds(contenders, runs, repeats);
        Rates rates;
        for (size_t i = 0; i < contenders.size(); ++i)
            rates.byName.push_back({contenders[i].name, seconds[i] < 0 ? -1 : megapixels / seconds[i]});
        if (path.stored == Stored::kRle8) rle8Rate = rates["module"];
        std::string stbText, otherText;
        const std::vector<Goal> goals = GoalsOf(path, rates, rle8Rate, large, &stbText, &otherText);
        // The module's work, then the copying receptor's: the most a copying host gets beside it.
        const double lean = rates["lean"], rows = rates["rows"];
        const double sum = lean > 0 && rows > 0 ? 1 / (1 / lean + 1 / rows) : 0;
        std::printf(kLine, path.name, Cell(rates["module"]).c_str(), Cell(lean).c_str(), Cell(rates["Wuffs"]).c_str(),
                    Cell(rates["stb"]).c_str(), Cell(rates["memcpy"]).c_str(), Cell(rates["read"]).c_str(),
                    Cell(rows).c_str(), Cell(sum).c_str(), Cell(rates["baseline"]).c_str(),
                    RatioCell(&goals[0], goals[0].ratio).c_str(), RatioCell(&goals[1], goals[1].ratio).c_str(),
                    stbText.c_str(), otherText.c_str());
        for (const Goal& goal : goals)
            if (!goal.met()) missed.push_back(Unmet(path.name, goal, rates));
    }
    std::printf("\nread: the host's Read alone; rows: the copying receptor's own row copies alone; l+r: lean and rows\n"
                "one after the other, the most a host that copies every row gets beside the module. Goals:\n"
                "module/Wuffs >= %.1f and lean/Wuffs >= %.1f on every path; module/stb and \"other\" at least the\n"
                "goal in brackets (module/stb and RLE8's against memcpy at 4096 x 4096 and larger). A ratio\n"
                "marked ! misses its goal.\n",
                kWuffsGoal, kLeanWuffsGoal);
    for (const std::string& line : missed) std::printf("%s\n", line.c_str());
    std::printf("\n");
    return static_cast<int>(missed.size());
}

std::vector<std::string> ReadPathNames() {
    std::vector<std::string> names;
    for (const ReadPath& path : kPaths) names.push_back(std::string("read ") + path.name);
    return names;
}

std::vector<std::string> ReadContenderNames() { return {"module", "lean", "Wuffs", "stb"}; }

bool RunReadOnce(const refhost::ModuleLibrary& module, const std::string& pathName, const std::string& contender,
                 int32_t width, int32_t height, int times) {
    for (const ReadPath& path : kPaths) {
        if (pathName != std::string("read ") + path.name) continue;
        std::unique_ptr<Setup> setup = MakeSetup(path, width, height);
        if (!setup) return false;
        for (const Contender& c : ContendersOf(module, nullptr, *setup))
            if (c.name == contender) {
                bool ok = true;
                for (int i = 0; i < times && ok; ++i) ok = bench_measured_run(&c.run);
                return ok;
            }
        return false;
    }
    return false;
}

}  // namespace bench
