/*
 * Recognises image formats, decodes netpbm files to 8-bit images, encodes images into memory and
 * expands palettes. DecodeImageBytes chooses the decoder by content, not by name. For netpbm,
 * DecodePnm draws tokens from a PnmHeader, whose position moves forward through the bytes, and
 * ReadSamples takes over where the header ended. Encoding passes through an ImageWriter into a
 * MemorySink. Functions that can fail return false and put the reason in `error`.
 */
#include "tool/image_files.h"

#include "tool/image_writer.h"
#include "tool/sample_scaling.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tool {
namespace {

// The netpbm header grammar over bytes: tokens apart by white space, with
// comments from '#' to the end of the line.
class PnmHeader {
public:
    // Keeps a reference, so `bytes` must outlive the header.
    explicit PnmHeader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // Returns false only when no bytes are left for a token. A token is cut at 64 characters, and
    // the rest of a longer word comes back as the next one. The position stops on the white space
    // after the token, which PixelStart relies on.
    bool Token(std::string* token) {
        token->clear();
        // Loops because white space and comments can alternate several times before a token.
        for (;;) {
            while (at_ < bytes_.size() && std::isspace(bytes_[at_])) ++at_;
            if (at_ >= bytes_.size() || bytes_[at_] != '#') break;
            while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
        }
        while (at_ < bytes_.size() && !std::isspace(bytes_[at_]) && token->size() < 64) token->push_back(static_cast<char>(bytes_[at_++]));
        return !token->empty();
    }
    bool Number(uint32_t* value, uint32_t most) {
        std::string token;
        if (!Token(&token)) return false;
        char* end = nullptr;
        unsigned long parsed = std::strtoul(token.c_str(), &end, 10);
        // The whole token must be digits that strtoul accepts, so "12x" fails, as does zero. A
        // value too big for unsigned long saturates and "-5" wraps to a huge number, so both
        // exceed `most`.
        if (end == token.c_str() || *end != '\0' || parsed < 1 || parsed > most) return false;
        *value = static_cast<uint32_t>(parsed);
        return true;
    }
    // The single white-space byte that ends the header.
    size_t PixelStart() const { return at_ + 1; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// Samples of 1 or 2 bytes (big-endian) up to maxval, as 8-bit values.
bool ReadSamples(const std::vector<uint8_t>& bytes, size_t start, uint32_t maxval, Image* image, std::string* error) {
    // Comes before the sample count is computed and memory is sized from the header's numbers.
    if (!CheckImageSize(static_cast<uint32_t>(image->width), static_cast<uint32_t>(image->height), error)) return false;
    const size_t samples = image->pixelCount() * static_cast<size_t>(image->channels);
    const size_t width = maxval > 255 ? 2 : 1;
    // The start can lie one past the end, when nothing follows the last token, so it is tested
    // before the subtraction could wrap. Dividing the bytes left avoids multiplying the samples: 2
    // x 2 RGB at two bytes needs 12 samples, and 23 bytes hold only 11. Extra bytes at the end are
    // ignored.
    if (start > bytes.size() || (bytes.size() - start) / width < samples) {
        *error = "the file ends before its last pixel";
        return false;
    }
    image->pixels.resize(samples);
    const uint8_t* in = bytes.data() + start;
    for (size_t i = 0; i < samples; ++i) {
        uint32_t v = width == 2 ? (uint32_t{in[2 * i]} << 8 | in[2 * i + 1]) : in[i];
        // A sample above maxval is clamped, or the scaled value could exceed 255 and wrap in the
        // cast.
        v = std::min(v, maxval);
        // Adding half of maxval rounds to nearest: with maxval 31, a sample of 16 gives (4080 +
        // 15) / 31 = 132, where plain division gives 131. The largest product, 65535 * 255, fits
        // 32 bits.
        image->pixels[i] = static_cast<uint8_t>(maxval == 255 ? v : (v * 255 + maxval / 2) / maxval);
    }
    return true;
}

// Grey samples as indices into a palette of 256 greys.
void GreyPalette(Image* image) {
    // ReadSamples scales to 0..255 whatever the maxval, so 256 entries cover every index.
    image->palette.resize(256);
    for (int v = 0; v < 256; ++v) image->palette[v] = {uint8_t(v), uint8_t(v), uint8_t(v)};
}

// P5 and P6 give their numbers by position, a PAM by keyword; both fill the same four variables,
// and the code after the branches no longer cares which form it was.
bool DecodePnm(const std::vector<uint8_t>& bytes, Image* image, std::string* error) {
    PnmHeader header(bytes);
    std::string magic;
    header.Token(&magic);
    uint32_t width = 0, height = 0, maxval = 0, depth = 0;
    if (magic == "P5" || magic == "P6") {
        // The calls consume the header in order, so width, height and maxval must be asked for in
        // just this sequence.
        if (!header.Number(&width, kMaxImageSide) || !header.Number(&height, kMaxImageSide) ||
            !header.Number(&maxval, 65535)) {
            *error = "the PPM or PGM header is malformed";
            return false;
        }
        depth = magic == "P5" ? 1 : 3;
    } else {
        std::string token, value;
        std::string tupleType;
        // Keywords may come in any order, and a repeated one replaces the earlier value. The loop
        // also ends when the data runs out, which the test after it tells apart.
        while (header.Token(&token) && token != "ENDHDR") {
            if (token == "TUPLTYPE") {
                header.Token(&tupleType);
                continue;
            }
            uint32_t* field = token == "WIDTH" ? &width : token == "HEIGHT" ? &height : token == "DEPTH" ? &depth
                              : token == "MAXVAL" ? &maxval : nullptr;
            if (field == nullptr || !header.Number(field, token == "MAXVAL" ? 65535 : kMaxImageSide)) {
                *error = "the PAM header is malformed";
                return false;
            }
        }
        // A field still at zero was never given, since Number refuses zero.
        if (token != "ENDHDR" || width == 0 || height == 0 || maxval == 0 || depth < 1 || depth > 4) {
            *error = "not a PAM of grey, grey and alpha, RGB or RGBA";
            return false;
        }
    }
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    // Depth 1 becomes an indexed image over the grey palette, depth 2 is stored as RGBA, and 3 and
    // 4 stay as they are.
    image->channels = static_cast<int>(depth == 2 ? 4 : depth);
    if (depth == 1) GreyPalette(image);
    if (depth != 2) return ReadSamples(bytes, header.PixelStart(), maxval, image, error);
    // Grey and alpha, widened to RGBA.
    Image pairs = *image;
    // ReadSamples sizes its work by `channels`, so the pairs are read into a two-channel copy
    // while `image` keeps its four.
    pairs.channels = 2;
    if (!ReadSamples(bytes, header.PixelStart(), maxval, &pairs, error)) return false;
    image->pixels.resize(image->pixelCount() * 4);
    for (size_t i = 0; i < image->pixelCount(); ++i) {
        uint8_t* p = &image->pixels[4 * i];
        // A pair of grey 200 and alpha 50 becomes 200, 200, 200, 50.
        p[0] = p[1] = p[2] = pairs.pixels[2 * i];
        p[3] = pairs.pixels[2 * i + 1];
    }
    return true;
}

std::string LowerExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder, so "a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string extension = path.substr(dot + 1);
    // tolower is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace

bool CheckImageSize(uint64_t width, uint64_t height, std::string* error) {
    if (width == 0 || height == 0) {
        *error = "the image has no pixels";
        return false;
    }
    // The sides are tested first, so the 64-bit product cannot overflow. 2^20 x 2^10 is exactly
    // 2^30 pixels and passes; one more row does not.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        *error = "the image is too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

ImageFormat FormatOfPath(const std::string& path) {
    std::string extension = LowerExtension(path);
    if (extension == "png") return ImageFormat::Png;
    if (extension == "ppm" || extension == "pgm") return ImageFormat::Ppm;
    if (extension == "pam") return ImageFormat::Pam;
    if (extension == "bmp" || extension == "dib") return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

// Each test checks the length before it looks at a byte, so empty or short input ends as Unknown.
ImageFormat FormatOfBytes(const std::vector<uint8_t>& bytes) {
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6')) return ImageFormat::Ppm;
    if (bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == '7') return ImageFormat::Pam;
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ImageFormat::Bmp;
    return ImageFormat::Unknown;
}

const char* ExtensionOf(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return ".png";
        case ImageFormat::Ppm: return ".ppm";
        case ImageFormat::Pam: return ".pam";
        case ImageFormat::Bmp: return ".bmp";
        default: return "";
    }
}

bool DecodeImageBytes(const std::vector<uint8_t>& bytes, Image* image, std::string* error) {
    switch (FormatOfBytes(bytes)) {
        case ImageFormat::Png: return DecodePng(bytes, image, error);
        case ImageFormat::Ppm:
        case ImageFormat::Pam: return DecodePnm(bytes, image, error);
        // Recognised only to give a clearer reason than the default one.
        case ImageFormat::Bmp: *error = "already a BMP file"; return false;
        default: *error = "not a PNG, PPM, PGM or PAM file"; return false;
    }
}

bool EncodeImageBytes(ImageFormat format, const Image& image, std::vector<uint8_t>* bytes, std::string* error) {
    // The sink appends, so old content must go first. After a failure `bytes` may hold part of a
    // file.
    bytes->clear();
    MemorySink sink(bytes);
    std::unique_ptr<ImageWriter> writer = MakeImageWriter(format, sink);
    if (!writer) {
        *error = "the output must be .png, .ppm or .pam";
        return false;
    }
    return WriteWholeImage(*writer, image, error);
}

Image ExpandPalette(const Image& image, bool keepAlpha) {
    // Without palette alpha the result stays RGB even when alpha was asked for.
    keepAlpha = keepAlpha && !image.paletteAlpha.empty();
    Image out;
    out.width = image.width;
    out.height = image.height;
    out.channels = keepAlpha ? 4 : 3;
    out.metadata = image.metadata;
    out.pixels.resize(out.rowBytes() * static_cast<size_t>(out.height));
    uint8_t* p = out.pixels.data();
    // The output is sized from width and height but filled from `pixels`, so `pixels` must not
    // hold more than one index for each pixel.
    for (uint8_t index : image.pixels) {
        // An index past the palette gives black: with 16 entries, index 20 becomes 0, 0, 0.
        const auto& entry = index < image.palette.size() ? image.palette[index] : std::array<uint8_t, 3>{0, 0, 0};
        std::memcpy(p, entry.data(), 3);
        // Entries beyond the alpha list are opaque.
        if (keepAlpha) p[3] = index < image.paletteAlpha.size() ? image.paletteAlpha[index] : 255;
        p += out.channels;
    }
    return out;
}

}  // namespace tool
