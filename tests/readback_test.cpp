// Files every reader opens: images written at all five depths from RGB, RGBA
// and indexed sources, at widths 1 to 33 and wider, read back by ImageMagick
// (convert-im6.q16) and by Pillow (Debian's /usr/bin/python3), pixel for
// pixel: exact at 24 and 32 bits and for palette indices, plain or RLE8;
// 16-bit after 5-bit quantisation; dithered 8-bit against the colours of the
// module's own stored indices. Needs those Linux tools, so it is built on
// Linux only (BMP_ORACLE_TESTS: linux64 and asan).
#include "refhost/read_bmp.h"
#include "tests/support/writer_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using refhost::Rgba;
using refhost::SourceImage;
using testing::Bytes;

namespace {

// One exported file and what is needed to judge it. `path` is also the stem of the decoders'
// outputs (`.pil.rgba`, `.im.rgba`), `label` names the case in failure messages, and `file` holds
// the bytes as written, from which the stored indices are taken.
struct Written {
    std::string label;
    std::string path;
    SourceImage image;
    int32_t depth;
    Bytes file;
};

// Exports in an Environment of its own, so no state held there passes from one file to the next,
// then returns the bytes from disk, the same ones the external tools open.
Bytes WriteFresh(const SourceImage& image, int32_t depth, const std::string& path) {
    refhost::Environment env(testing::TheModule());
    REQUIRE(refhost::ExportImageToFile(env, image, depth, path) == kVekOk);
    return testing::ReadFile(path);
}

// What a reader must show at (x, y): the colour a depth stores for it.
Rgba Expected(const Written& w, const Bytes& indices, int32_t x, int32_t y) {
    return testing::StoredColour(w.image, w.depth, indices, x, y);
}

// Compares a reader's RGBA output; `readsAlpha` for a reader that keeps a 32-bit file's fourth byte.
void Compare(const Written& w, const Bytes& decoded, const char* reader, bool readsAlpha) {
    INFO((std::string(reader) + " reading " + w.label));
    const size_t pixels = static_cast<size_t>(w.image.width) * static_cast<size_t>(w.image.height);
    // Guards the raw pointer below: a short or empty decode stops here instead of being indexed
    // out of range. A 33 by 5 image must give 660 bytes.
    REQUIRE(decoded.size() == pixels * 4);
    const Bytes indices = testing::StoredIndices(w.file);  // the module's own, for dithered files
    size_t mismatches = 0;
    for (int32_t y = 0; y < w.image.height; ++y) {
        for (int32_t x = 0; x < w.image.width; ++x) {
            // Decoded rows run top to bottom without padding, four bytes a pixel: at width 5,
            // pixel (2, 1) starts at byte (1 * 5 + 2) * 4 = 28.
            const uint8_t* have = &decoded[(static_cast<size_t>(y) * static_cast<size_t>(w.image.width) + x) * 4];
            const Rgba want = Expected(w, indices, x, y);
            Rgba got = {have[0], have[1], have[2], have[3]};
            // Readers may widen five bits to eight in different ways, so only the top five are
            // compared. A stored 17 may come back as 136 (zero filled) or 140 (high bits
            // repeated), and both shift down to 17. The expected colour must therefore be in 0 to
            // 31 at this depth.
            if (w.depth == kDepth16) got = {uint8_t(got[0] >> 3), uint8_t(got[1] >> 3), uint8_t(got[2] >> 3), 255};
            // Alpha counts only for a 32-bit file and a reader that keeps it. With `readsAlpha`
            // set, `wanted` is left as it is, so at the other depths the expected colour must
            // itself carry alpha 255.
            if (!readsAlpha || w.depth != kDepth32Alpha) got[3] = 255;
            Rgba wanted = want;
            if (!readsAlpha) wanted[3] = 255;
            // The increment runs only on a mismatch, so the first three are printed while the rest
            // are still counted for the check at the end.
            if (got != wanted && mismatches++ < 3)
                FAIL_CHECK("pixel (" << x << ", " << y << "): have " << int(got[0]) << "," << int(got[1]) << ","
                                     << int(got[2]) << "," << int(got[3]) << ", want " << int(wanted[0]) << ","
                                     << int(wanted[1]) << "," << int(wanted[2]) << "," << int(wanted[3]));
        }
    }
    CHECK(mismatches == 0);
}

// Single quotes stop the shell from splitting a path at spaces.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Pillow gets all paths in one process, ImageMagick one process per file. Both must leave their
// output beside the BMP before the comparison loop starts. Differing pixels do not prevent the
// clean-up, but a failed REQUIRE ends the test first and leaves the remaining files in place.
void ReadBackWithBothTools(const std::vector<Written>& files) {
    std::string paths;
    for (const Written& w : files) paths += " " + Quoted(w.path);
    const std::string pillow = "/usr/bin/python3 " + Quoted(std::string(BMP_READBACK_DIR) + "/pil_decode.py") + paths;
    REQUIRE_MESSAGE(std::system(pillow.c_str()) == 0, "Pillow could not read every file");
    for (const Written& w : files) {
        // The tests' own resource policy lets ImageMagick read rows up to 65535 pixels.
        const std::string magick = "MAGICK_CONFIGURE_PATH=" + Quoted(BMP_READBACK_DIR) + " convert-im6.q16 " +
                                   Quoted(w.path) + " -depth 8 " + Quoted("rgba:" + w.path + ".im.rgba");
        CHECK_MESSAGE(std::system(magick.c_str()) == 0, "ImageMagick could not read " << w.label);
    }
    for (const Written& w : files) {
        Compare(w, testing::ReadFile(w.path + ".pil.rgba"), "Pillow", false);
        Compare(w, testing::ReadFile(w.path + ".im.rgba"), "ImageMagick", true);
        std::remove(w.path.c_str());
        std::remove((w.path + ".pil.rgba").c_str());
        std::remove((w.path + ".im.rgba").c_str());
    }
}

// Indexes the table directly, so the depth constants must run from 0 to 4 in this order; a new
// depth needs an entry here.
const char* DepthName(int32_t depth) {
    static const char* const kNames[] = {"8", "8rle", "16", "24", "32"};
    return kNames[depth];
}

}  // namespace

TEST_CASE("ImageMagick and Pillow read every file written, pixel for pixel") {
    struct Source {
        const char* name;
        int32_t kind, bits;
    };
    const Source sources[] = {{"rgb", kPixelRGB, 8},
                              {"rgba", kPixelRGBA, 8},
                              {"indexed8", kPixelIndexed, 8},
                              {"indexed4", kPixelIndexed, 4},
                              {"indexed1", kPixelIndexed, 1}};
    std::vector<Written> files;
    for (const Source& source : sources) {
        // These widths vary the row padding: at 24 bits, width 1 takes 3 bytes plus 1 of padding,
        // width 2 takes 6 plus 2, and width 8 fills 24 exactly.
        for (int32_t width : {1, 2, 3, 5, 7, 8, 9, 31, 33, 1500}) {
            for (int32_t depth = kDepth8; depth <= kDepth32Alpha; ++depth) {
                Written w;
                w.label = std::string(source.name) + "-w" + std::to_string(width) + "-d" + DepthName(depth);
                // Source, width and depth together make the path unique, which matters because all
                // the files stay on disk until the tools run after the loops.
                w.path = testing::ScratchPath("readback-" + w.label + ".bmp");
                w.image = (width % 2) ? refhost::NoiseImage(source.kind, source.bits, width, 5, uint32_t(width))
                                      : refhost::RampImage(source.kind, source.bits, width, 5, uint32_t(width));
                w.depth = depth;
                w.file = WriteFresh(w.image, depth, w.path);
                files.push_back(std::move(w));
            }
        }
    }
    ReadBackWithBothTools(files);
}

TEST_CASE("RLE8 lines longer than the encoder's output block read back exactly, up to width 65535") {
    std::vector<Written> files;
    auto add = [&](const std::string& label, SourceImage image) {
        Written w;
        w.label = label;
        w.path = testing::ScratchPath("readback-" + label + ".bmp");
        w.image = std::move(image);
        w.depth = kDepth8RLE;
        w.file = WriteFresh(w.image, kDepth8RLE, w.path);
        // Compression 1 is RLE8. Without this check a file stored plain would also decode
        // correctly and the encoder would go untested.
        CHECK(testing::ReadFields(w.file).compression == 1);
        files.push_back(std::move(w));
    };
    add("noise-65535-indexed", refhost::NoiseImage(kPixelIndexed, 8, 65535, 4, 99));
    add("noise-65535-dithered", refhost::NoiseImage(kPixelRGB, 8, 65535, 4, 98));
    for (int32_t width : {2560, 65535}) {
        SourceImage repeating = refhost::BlankImage(kPixelIndexed, 8, width, 3);
        // Each period is three single values and a run of just two, so literals and short runs
        // alternate along the whole line. Adding `y` shifts the pattern: row 0 starts 1, 2, 3, 4,
        // 4 and row 1 starts 2, 3, 4, 4, 1.
        const uint8_t pattern[] = {1, 2, 3, 4, 4};
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < width; ++x) repeating.SetIndex(x, y, pattern[static_cast<uint32_t>(x + y) % 5]);
        add("repeating-" + std::to_string(width), repeating);
    }
    ReadBackWithBothTools(files);
}

TEST_CASE("32-bit files with alpha bit fields read back as RGBA by Pillow, ImageMagick, GraphicsMagick and the module") {
    // Every alpha from 0 up, semi-transparent and fully transparent pixels
    // of every colour among them, at widths with and without a padded row.
    for (int32_t width : {1, 7, 64, 301}) {
        CAPTURE(width);
        SourceImage image = refhost::NoiseImage(kPixelRGBA, 8, width, 5, uint32_t(width) + 40);
        // The cast keeps i * 37 modulo 256, so pixel 7 gets 259 - 256 = 3. As 37 is odd, any 256
        // consecutive pixels take every alpha once; widths 64 and 301 have enough pixels for that.
        for (size_t i = 0; i * 4 < image.pixels.size(); ++i) image.pixels[i * 4 + 3] = static_cast<uint8_t>(i * 37);
        image.pixels[3] = 0;
        Written w;
        w.label = "alpha-bitfields-w" + std::to_string(width);
        w.path = testing::ScratchPath("readback-" + w.label + ".bmp");
        w.image = image;
        w.depth = kDepth32Alpha;
        {
            testing::WriterFixture fixture;
            w.file = fixture.WriteAlphaBitFields(image);
        }
        // The fixture hands back bytes only; the external tools need them on disk, while the
        // module reads the same bytes from memory below.
        testing::WriteFile(w.path, w.file);
        // Compression 3 means the header carries channel masks.
        REQUIRE(testing::ReadFields(w.file).compression == 3);

        const std::string pillow = "/usr/bin/python3 " + Quoted(std::string(BMP_READBACK_DIR) + "/pil_decode.py") + " " +
                                   Quoted(w.path);
        REQUIRE_MESSAGE(std::system(pillow.c_str()) == 0, "Pillow could not read the file");
        const std::string magick = "convert-im6.q16 " + Quoted(w.path) + " -depth 8 " + Quoted("rgba:" + w.path + ".im.rgba");
        REQUIRE_MESSAGE(std::system(magick.c_str()) == 0, "ImageMagick could not read the file");
        const std::string gm = "gm convert " + Quoted(w.path) + " -depth 8 " + Quoted("rgba:" + w.path + ".gm.rgba");
        REQUIRE_MESSAGE(std::system(gm.c_str()) == 0, "GraphicsMagick could not read the file");
        // Unlike in `ReadBackWithBothTools`, Pillow is held to the alpha values here too.
        Compare(w, testing::ReadFile(w.path + ".pil.rgba"), "Pillow", true);
        Compare(w, testing::ReadFile(w.path + ".im.rgba"), "ImageMagick", true);
        Compare(w, testing::ReadFile(w.path + ".gm.rgba"), "GraphicsMagick", true);

        refhost::Environment env(testing::TheModule());
        const refhost::ReadOutcome read = refhost::ReadBmp(env, refhost::MakeMemoryFile(w.file));
        REQUIRE(read.result == kVekOk);
        CHECK(read.image.kind == kPixelRGBA);
        // Compares the whole buffer, so the colour beneath a fully transparent pixel must survive
        // as well.
        CHECK(read.image.pixels == image.pixels);
        for (const char* suffix : {"", ".pil.rgba", ".im.rgba", ".gm.rgba"}) std::remove((w.path + suffix).c_str());
    }
}
