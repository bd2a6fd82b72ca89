// One read through the module, as a host does it: a host session and a
// codec instance of its own, the reader, a read source, the binding's
// receptor, ReadImage; every object of the read is released before it
// returns. Runs without the interpreter: nothing here touches Python.
#pragma once

#include "array_receptor.h"

#include "refhost/module_library.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pybmp {

// Where a BMP comes from: a path the module opens itself, or bytes in memory
// that the caller keeps alive and unchanged for the length of the call.
struct BmpInput {
    bool isPath = true;
    std::string path;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// What the headers say, from the module's own header parser.
struct HeaderFacts {
    int bitsPerPixel = 0;
    std::string compression;  // as `bmpcodec info` names it
    int headerSize = 0;
    int32_t xDpi = 0, yDpi = 0;    // 0 when the file gives none
    std::vector<uint8_t> palette;  // red, green, blue of each entry the file fills
    bool explicitAlpha = false;    // the header names an alpha mask
};

struct ReadOutcome {
    VekResult code = kErrGeneric;  // kVekOk when `image` holds the picture
    std::string reason;            // in plain words, when it failed
    int systemError = 0;           // errno when the path could not be opened
    DecodedImage image;
    HeaderFacts facts;
};

// Reads `input` as `want` asks. RGBA images whose alpha bytes are all zero
// and whose header names no alpha mask (a fourth byte the writer left
// unused) come out opaque: as RGB for kAuto, with alpha 255 for kRgba.
// Images of more than `maxPixels` are refused.
ReadOutcome ReadThroughModule(const refhost::ModuleLibrary& module, const BmpInput& input, Want want,
                              uint64_t maxPixels);

// What the reader offers for `input` (the read stops after the headers):
// the kinds, most wanted first, and the size. Fails as a read would when
// the headers are refused.
struct OfferOutcome {
    VekResult code = kErrGeneric;
    std::string reason;
    int systemError = 0;
    std::vector<int32_t> kinds;
    PixelSize size{0, 0};
    HeaderFacts facts;
};
OfferOutcome OfferThroughModule(const refhost::ModuleLibrary& module, const BmpInput& input);

// The JSON object of `bmpcodec info --json` for `input`; `name` stands in
// its "file" field.
std::string InfoJson(const refhost::ModuleLibrary& module, const BmpInput& input, const std::string& name,
                     int* systemError);

}  // namespace pybmp
