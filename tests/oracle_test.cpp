// The module's pixels against independent decoders, byte for byte. The
// files and each tool's own decode come from oracle/make_oracle_files.py,
// run on the build machine before this test (a CTest fixture), so that the
// Linux 64, Linux 32 and Windows programs compare against the same files.
//
// Which tool is the oracle, case by case (the manifest says it for each):
// - ImageMagick for the files it writes (BMP2 core headers, BMP3, RLE8) and
//   for the hand-built files; Pillow agrees on all of them but those below.
// - Pillow for the files it writes (modes 1, L, P, RGB); ImageMagick agrees.
// - ImageMagick where they disagree, since it follows the format: Pillow 9.4
//   misplaces pixels after an RLE move, refuses bit fields other than
//   5-5-5, 5-6-5 and 8-8-8, widens 5- and 6-bit fields without repeating
//   their top bits, and reads the fourth byte of a 32-bit pixel as padding
//   where the format makes it alpha.
// - For the 16- and 32-bit subtypes, ImageMagick's decode of its own
//   124-byte-header file, whose pixels and masks the test file keeps under
//   a 40-byte header.
// - The builder's own pixels for 2-bit files, which neither tool reads, and
//   for 4-4-4 and 10-10-10 bit fields, which Pillow refuses and ImageMagick
//   scales its own way (a 4-bit field only shifted, so its white is 240; a
//   10-bit one rounded): this reader repeats a narrow field's bits, so that
//   white stays 255, and keeps the top 8 bits of a wide one.
#include "refhost/read_bmp.h"
#include "tests/support/module_fixture.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kDir = BMP_ORACLE_DIR;

std::vector<uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct OracleCase {
    std::string name, oracle, bmp, expected, other, note;
    int32_t width = 0, height = 0, channels = 0;
};

std::vector<OracleCase> Manifest() {
    std::vector<OracleCase> cases;
    std::ifstream in(kDir + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        OracleCase c;
        fields >> c.name >> c.width >> c.height >> c.channels >> c.oracle >> c.bmp >> c.expected >> c.other >> c.note;
        if (!c.name.empty()) cases.push_back(c);
    }
    return cases;
}

std::string FirstDifference(const std::vector<uint8_t>& have, const std::vector<uint8_t>& want, int32_t width,
                            int32_t channels) {
    for (size_t i = 0; i < have.size() && i < want.size(); ++i) {
        if (have[i] == want[i]) continue;
        size_t pixel = i / static_cast<size_t>(channels);
        char text[160];
        std::snprintf(text, sizeof text, "at x %d, y %d, channel %d: have %u, want %u",
                      static_cast<int>(pixel % static_cast<size_t>(width)),
                      static_cast<int>(pixel / static_cast<size_t>(width)), static_cast<int>(i % channels), have[i],
                      want[i]);
        return text;
    }
    return "sizes differ: have " + std::to_string(have.size()) + " bytes, want " + std::to_string(want.size());
}

}  // namespace

TEST_CASE("decoded pixels equal the oracle's, for every file of both tools and the hand-built ones") {
    const std::vector<OracleCase> cases = Manifest();
    REQUIRE_MESSAGE(cases.size() >= 20, "manifest in " << kDir << " missing or short");
    for (const OracleCase& c : cases) {
        CAPTURE(c.name);
        CAPTURE(c.oracle);
        CAPTURE(c.note);
        testing::HostSession session;
        refhost::ReceptorPlan plan;
        plan.preferKind = c.channels == 4 ? kPixelRGBA : kPixelRGB;
        auto outcome = refhost::ReadBmpFile(session.env, kDir + "/" + c.bmp, plan);
        REQUIRE(outcome.result == kVekOk);
        CHECK(outcome.image.width == c.width);
        CHECK(outcome.image.height == c.height);
        CHECK(outcome.image.components == c.channels);
        const std::vector<uint8_t> want = Slurp(kDir + "/" + c.expected);
        const std::vector<uint8_t>& have = outcome.image.pixels;
        CHECK_MESSAGE(have == want, FirstDifference(have, want, c.width, c.channels));
        testing::CheckBalanced(session.env);
    }
}

TEST_CASE("indexed delivery agrees with RGB delivery through the palette") {
    for (const OracleCase& c : Manifest()) {
        CAPTURE(c.name);
        testing::HostSession session;
        refhost::ReceptorPlan plan;
        plan.preferKind = kPixelIndexed;
        auto outcome = refhost::ReadBmpFile(session.env, kDir + "/" + c.bmp, plan);
        REQUIRE(outcome.result == kVekOk);
        if (outcome.image.kind != kPixelIndexed) continue;
        CHECK(refhost::ToRGB(outcome.image).pixels == Slurp(kDir + "/" + c.expected));
        testing::CheckBalanced(session.env);
    }
}
