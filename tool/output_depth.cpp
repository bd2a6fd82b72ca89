/*
 * Decides at what depth an image is written and brings its pixels into the form that depth needs.
 * PrepareForDepth first looks for transparency, then, where 8 bits is possible, tries to build a
 * palette of the image's own colours, and only then settles the depth. Colours are collected and
 * looked up as 24-bit keys without alpha, so transparency has to be judged before the image is
 * converted.
 */
#include "tool/output_depth.h"

#include "host/codec_interfaces.h"
#include "tool/image_files.h"

#include <algorithm>
#include <cstring>

namespace tool {
namespace {

struct NamedDepth {
    const char* option;
    const char* name;
    int32_t depth;
};
constexpr NamedDepth kDepths[] = {
    {"auto", "auto", kDepthAuto}, {"8", "8-bit", kDepth8},    {"8rle", "8-bit RLE", kDepth8RLE},
    {"16", "16-bit", kDepth16},   {"24", "24-bit", kDepth24}, {"32", "32-bit", kDepth32Alpha},
};

// Colours as 24-bit keys in a small open-addressing set; it gives up past
// `limit` colours, which a photograph reaches within its first rows.
class ColourSet {
public:
    // A quarter full at most, so that probes stay short.
    explicit ColourSet(size_t limit) : limit_(limit), slots_(NextPowerOfTwo(std::max<size_t>(64, 4 * (limit + 1))), kEmpty) {}
    // False once the set holds more than `limit` colours.
    bool Add(uint32_t colour) {
        size_t at = Hash(colour);
        // Probing ends only at a match or a free slot, so the table must not fill up. With a limit
        // of 256 it has 2048 slots (1028 rounded up to a power of two), and the caller stops at
        // the 257th colour.
        while (slots_[at] != kEmpty) {
            if (slots_[at] == colour) return true;
            at = (at + 1) & (slots_.size() - 1);
        }
        slots_[at] = colour;
        // The colour past the limit is stored and counted too, and one already present still gives
        // true afterwards, so a caller must stop at the first false.
        return ++count_ <= limit_;
    }
    std::vector<uint32_t> Sorted() const {
        std::vector<uint32_t> colours;
        for (uint32_t slot : slots_)
            if (slot != kEmpty) colours.push_back(slot);
        std::sort(colours.begin(), colours.end());
        return colours;
    }

private:
    // Keys from ColourAt are at most 0xFFFFFF, so this value cannot be a colour.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static size_t NextPowerOfTwo(size_t n) {
        size_t p = 1;
        while (p < n) p <<= 1;
        return p;
    }
    // The product wraps at 32 bits; the mask can stand in for a modulo only because the slot count
    // is a power of two.
    size_t Hash(uint32_t colour) const { return (colour * 2654435761u >> 8) & (slots_.size() - 1); }

    size_t limit_;
    std::vector<uint32_t> slots_;
    size_t count_ = 0;
};

uint32_t ColourAt(const uint8_t* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

// An RGB or RGBA image's colours (alpha aside) as indices into a palette of
// them, sorted by value; nothing when there are more than 256.
bool ToExactPalette(const Image& image, Image* indexed) {
    const size_t step = static_cast<size_t>(image.channels);
    ColourSet colours(256);
    const uint8_t* p = image.pixels.data();
    // Giving up here leaves `indexed` untouched; PrepareForDepth relies on its empty pixels to
    // tell that no palette was made.
    for (size_t i = 0; i < image.pixelCount(); ++i, p += step)
        if (!colours.Add(ColourAt(p))) return false;
    const std::vector<uint32_t> palette = colours.Sorted();
    indexed->width = image.width;
    indexed->height = image.height;
    indexed->channels = 1;
    indexed->metadata = image.metadata;
    indexed->palette.clear();
    for (uint32_t c : palette) indexed->palette.push_back({uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    indexed->pixels.resize(image.pixelCount());
    // Runs of one colour are common in images of few colours: the last
    // lookup is kept.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    p = image.pixels.data();
    for (size_t i = 0; i < image.pixelCount(); ++i, p += step) {
        const uint32_t c = ColourAt(p);
        if (c != last) {
            last = c;
            // The sorted palette holds every colour of the image, so the search finds an exact
            // match: with 000000, 0000FF and FF0000, a red pixel gets 2. At most 256 entries keep
            // the index within a byte.
            lastIndex = static_cast<uint8_t>(std::lower_bound(palette.begin(), palette.end(), c) - palette.begin());
        }
        indexed->pixels[i] = lastIndex;
    }
    return true;
}

Image WithoutAlpha(const Image& image) {
    Image rgb;
    rgb.width = image.width;
    rgb.height = image.height;
    rgb.channels = 3;
    rgb.metadata = image.metadata;
    rgb.pixels.resize(image.pixelCount() * 3);
    for (size_t i = 0; i < image.pixelCount(); ++i) std::memcpy(&rgb.pixels[3 * i], &image.pixels[4 * i], 3);
    return rgb;
}

}  // namespace

bool ParseDepth(const std::string& text, int32_t* depth) {
    for (const NamedDepth& named : kDepths) {
        if (text == named.option) {
            *depth = named.depth;
            return true;
        }
    }
    return false;
}

const char* DepthName(int32_t depth) {
    for (const NamedDepth& named : kDepths)
        if (named.depth == depth) return named.name;
    return "?";
}

bool HasTransparency(const Image& image) {
    if (image.indexed()) {
        if (image.paletteAlpha.empty()) return false;
        bool transparent[256] = {};
        bool any = false;
        // Indices without an alpha entry stay false, that is opaque, and a transparent entry
        // counts only if some pixel uses it.
        for (size_t i = 0; i < image.paletteAlpha.size() && i < 256; ++i) {
            transparent[i] = image.paletteAlpha[i] != 255;
            any = any || transparent[i];
        }
        if (!any) return false;
        return std::any_of(image.pixels.begin(), image.pixels.end(), [&](uint8_t index) { return transparent[index]; });
    }
    if (image.channels != 4) return false;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) return true;
    return false;
}

PreparedImage PrepareForDepth(Image image, int32_t requested) {
    PreparedImage prepared;
    const bool transparent = HasTransparency(image);
    int32_t depth = requested;
    Image indexed;
    bool exact = image.indexed();
    if (depth == kDepthAuto || depth == kDepth8 || depth == kDepth8RLE) {
        // The exact palette is tried only where it may be used.
        if (!exact && !(depth == kDepthAuto && transparent)) exact = ToExactPalette(image, &indexed);
        // An opaque image of 200 colours becomes 8-bit and one of 5000 becomes 24-bit; a
        // transparent one becomes 32-bit whatever its number of colours.
        if (depth == kDepthAuto) depth = transparent ? kDepth32Alpha : exact ? kDepth8 : kDepth24;
    }
    prepared.depth = depth;
    // Needs the settled depth: auto never drops alpha, since transparency has already made it
    // choose 32 bits.
    prepared.alphaDropped = transparent && depth != kDepth32Alpha;
    if (depth == kDepth8 || depth == kDepth8RLE) {
        prepared.exactPalette = exact;
        if (!indexed.pixels.empty()) image = std::move(indexed);
        else if (image.channels == 4) image = WithoutAlpha(image);  // more than 256 colours: dithered
        image.paletteAlpha.clear();
    } else if (depth == kDepth32Alpha && transparent && image.indexed()) {
        image = ExpandPalette(image, true);
    }
    prepared.image = std::move(image);
    return prepared;
}

}  // namespace tool
