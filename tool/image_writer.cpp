/*
 * Writes PPM and PAM rows into a byte sink, chooses the writer for a format and drives a whole
 * image through any writer. Begin must come first, as it settles the output channels and the row
 * buffer that Row depends on. Row passes a row on unchanged when the layouts match and converts it
 * otherwise; nothing is held back for End. The writer keeps only a reference to the sink, so the
 * sink must outlive it.
 */
#include "tool/image_writer.h"

#include "tool/image_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tool {
namespace {

// PPM (P6) and PAM (P7), 8-bit: RGB rows, RGBA rows in a PAM; an indexed
// image's rows through its palette (with the palette's alpha in a PAM), an
// RGBA image's without alpha in a PPM.
class PnmWriter : public ImageWriter {
public:
    PnmWriter(ImageFormat format, ByteSink& sink) : pam_(format == ImageFormat::Pam), sink_(sink) {}

    bool Begin(const Image& header, std::string* error) override {
        // Copies all but the pixels, so the writer needs nothing from the caller's image after
        // Begin.
        header_ = header.Header();
        const bool paletteAlpha = header.indexed() && pam_ && !header.paletteAlpha.empty();
        // An indexed image gives 4 channels only in a PAM with palette alpha, otherwise 3. Other
        // images keep their channels in a PAM and are cut to 3 in a PPM.
        outChannels_ = header.indexed() ? (paletteAlpha ? 4 : 3) : pam_ ? header.channels : 3;
        char text[160];
        if (pam_)
            std::snprintf(text, sizeof text, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL 255\nTUPLTYPE %s\nENDHDR\n",
                          header.width, header.height, outChannels_, outChannels_ == 4 ? "RGB_ALPHA" : "RGB");
        else
            std::snprintf(text, sizeof text, "P6\n%d %d\n255\n", header.width, header.height);
        row_.resize(static_cast<size_t>(header.width) * static_cast<size_t>(outChannels_));
        return Put(reinterpret_cast<const uint8_t*>(text), std::strlen(text), error);
    }

    bool Row(const uint8_t* row, std::string* error) override {
        const size_t width = static_cast<size_t>(header_.width);
        // Same layout in and out, so the row goes to the sink without a copy.
        if (!header_.indexed() && header_.channels == outChannels_) return Put(row, width * outChannels_, error);
        uint8_t* out = row_.data();
        for (size_t x = 0; x < width; ++x, out += outChannels_) {
            if (header_.indexed()) {
                const uint8_t index = row[x];
                const bool known = index < header_.palette.size();
                // An index past the palette is written as black, as ExpandPalette does.
                for (int c = 0; c < 3; ++c) out[c] = known ? header_.palette[index][c] : 0;
                if (outChannels_ == 4) out[3] = index < header_.paletteAlpha.size() ? header_.paletteAlpha[index] : 255;
            } else {
                std::memcpy(out, row + x * 4, 3);  // RGBA to a PPM: the colours alone
            }
        }
        return Put(row_.data(), row_.size(), error);
    }

    bool End(std::string*) override { return true; }

private:
    bool Put(const uint8_t* data, size_t size, std::string* error) {
        if (sink_.Write(data, size)) return true;
        *error = "cannot write the image";
        return false;
    }

    bool pam_;
    ByteSink& sink_;
    Image header_;
    int outChannels_ = 3;
    // Sized once in Begin and reused for each converted row.
    std::vector<uint8_t> row_;
};

}  // namespace

std::unique_ptr<ImageWriter> MakeImageWriter(ImageFormat format, ByteSink& sink) {
    switch (format) {
        case ImageFormat::Png: return MakePngWriter(sink);
        case ImageFormat::Ppm:
        case ImageFormat::Pam: return std::make_unique<PnmWriter>(format, sink);
        default: return nullptr;
    }
}

bool WriteWholeImage(ImageWriter& writer, const Image& image, std::string* error) {
    // Eight bands of eight rows, spread from the top to the bottom.
    constexpr int32_t kBands = 8, kBandRows = 8;
    std::vector<const uint8_t*> sample;
    const size_t rowBytes = image.rowBytes();
    int32_t next = 0;  // rows before this one are in the sample already
    for (int32_t band = 0; band < kBands; ++band) {
        // With height 100 the bands start at rows 0, 12, 25, 37, 50, 62, 75 and 87. The 64-bit
        // product keeps tall images from overflowing.
        const int32_t first = static_cast<int32_t>(int64_t{image.height} * band / kBands);
        const int32_t end = std::min(first + kBandRows, image.height);
        // Bands overlap in images under 64 rows, and starting at `next` keeps rows from repeating:
        // with height 20, band 0 gives rows 0 to 7 and band 1, which starts at 2, adds only 8 and
        // 9.
        for (int32_t y = std::max(first, next); y < end; ++y)
            sample.push_back(image.pixels.data() + rowBytes * static_cast<size_t>(y));
        next = std::max(next, end);
    }
    if (!writer.Begin(image, error)) return false;
    // The sample holds pointers into image.pixels, not copies, and must come after Begin and
    // before the first Row.
    writer.Sample(sample);
    for (int32_t y = 0; y < image.height; ++y)
        if (!writer.Row(image.pixels.data() + rowBytes * static_cast<size_t>(y), error)) return false;
    return writer.End(error);
}

}  // namespace tool
