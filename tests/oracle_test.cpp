// The module's pixels against independent decoders, byte for byte. The
// files and each tool's own decode come from oracle/make_oracle_files.py,
// run on the build machine before this test (a CTest fixture), so that the
// Linux 64, Linux 32 and Windows programs compare against the same files.
//
// Which tool is the oracle, case by case (the manifest says it for each):
// - ImageMagick for the files it writes in every flavour (BMP2 core
//   headers; BMP3; BMP with its 124- and 108-byte headers, alpha masks,
//   RLE8, the 16-bit subtypes and embedded profiles) and for most
//   hand-built files; Pillow agrees on most of them but those below.
// - Pillow for the files it writes (modes 1, L, P, RGB); ImageMagick agrees.
// - ImageMagick where they disagree, since it follows the format: Pillow 9.4
//   misplaces pixels after an RLE move, refuses bit fields other than
//   5-5-5, 5-6-5 and 8-8-8 and the 52- and 56-byte headers, widens 5- and
//   6-bit fields without repeating their top bits, and reads the fourth
//   byte of a 32-bit pixel as padding where the format makes it alpha.
// - Pillow for the 64-byte OS/2 header, after which ImageMagick reads
//   3-byte palette entries where the header has 4-byte ones.
// - ImageMagick's decode of its own file where the test file is that file
//   rewritten: its 16- and 32-bit subtypes under a 40-byte header, and its
//   embedded profile moved before the pixels.
// - ImageMagick's decode with narrow fields widened by repeating their bits
//   for the ARGB4444 and ARGB1555 subtypes: it scales a 4-bit field by
//   shifting alone (its white is 240) and a 1-bit alpha to 128, where this
//   reader gives 255 to a field's largest value.
// - Alpha wherever the oracle's can be trusted: an image the oracle gives
//   as opaque must be offered as RGB first (no alpha), one with alpha as
//   RGBA. Colours only where the tools drop alpha that this reader keeps
//   (an uncompressed 32-bit pixel under a 124-byte header) or make up one of
//   their own (ImageMagick after a 52-byte header).
// - The builder's own pixels for 2-bit files, which neither tool reads; for
//   compression 6 and the OS/2 header shortened to 16 bytes, which neither
//   reads either; and for 4-4-4 and 10-10-10 bit fields, which Pillow
//   refuses and ImageMagick scales its own way (a 10-bit field rounded):
//   this reader keeps the top 8 bits of a wide field.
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
    std::string name, alpha, oracle, bmp, expected, other, note;
    int32_t width = 0, height = 0, channels = 0;
};

std::vector<OracleCase> Manifest() {
    std::vector<OracleCase> cases;
    std::ifstream in(kDir + "/manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        OracleCase c;
        fields >> c.name >> c.width >> c.height >> c.channels >> c.alpha >> c.oracle >> c.bmp >> c.expected >> c.other >>
            c.note;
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
        // Whether the image has alpha: the first kind offered, palettes apart.
        const int32_t first = outcome.receptor->offeredKinds().at(0);
        if (c.alpha == "compared" && first != kPixelIndexed) CHECK(first == (c.channels == 4 ? kPixelRGBA : kPixelRGB));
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
