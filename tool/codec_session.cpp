#include "tool/codec_session.h"

#include "refhost/image_export.h"
#include "refhost/read_bmp.h"
#include "tool/refusal_reason.h"

#include <algorithm>
#include <cstring>

namespace tool {
namespace {

// The receptor's image (rows of packed indices or RGB/RGBA) as the tool's.
Image FromReceptorImage(const refhost::Image& decoded) {
    Image image;
    image.width = decoded.width;
    image.height = decoded.height;
    const size_t pixels = static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height);
    if (decoded.kind == kPixelIndexed) {
        image.channels = 1;
        image.pixels.resize(pixels);
        const int32_t bits = decoded.componentBits;
        unsigned highest = 0;
        for (int32_t y = 0; y < decoded.height; ++y) {
            const uint8_t* in = decoded.row(y);
            uint8_t* out = &image.pixels[static_cast<size_t>(y) * decoded.width];
            for (int32_t x = 0; x < decoded.width; ++x) {
                int64_t bit = int64_t{x} * bits;
                unsigned index = (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                out[x] = static_cast<uint8_t>(index);
                highest = std::max(highest, index);
            }
        }
        for (unsigned i = 0; i <= highest && 3 * i + 2 < decoded.palette.size(); ++i)
            image.palette.push_back({decoded.palette[3 * i], decoded.palette[3 * i + 1], decoded.palette[3 * i + 2]});
        return image;
    }
    image.channels = decoded.kind == kPixelRGBA ? 4 : 3;
    image.pixels = decoded.pixels;
    if (image.channels == 4) {
        // Most writers leave the fourth byte of 32-bit pixels unused (zero):
        // such an image is opaque, as other viewers show it.
        bool anyAlpha = false;
        for (size_t i = 3; i < image.pixels.size() && !anyAlpha; i += 4) anyAlpha = image.pixels[i] != 0;
        if (!anyAlpha) {
            std::vector<uint8_t> rgb(pixels * 3);
            for (size_t i = 0; i < pixels; ++i) std::memcpy(&rgb[3 * i], &image.pixels[4 * i], 3);
            image.pixels = std::move(rgb);
            image.channels = 3;
        }
    }
    return image;
}

refhost::SourceImage ToSourceImage(const Image& image) {
    refhost::SourceImage source;
    source.width = image.width;
    source.height = image.height;
    source.kind = image.indexed() ? kPixelIndexed : image.channels == 4 ? kPixelRGBA : kPixelRGB;
    source.indexBits = 8;
    for (const auto& entry : image.palette) source.palette.push_back({entry[0], entry[1], entry[2], 255});
    source.pixels = image.pixels;
    return source;
}

std::string Unbalanced(const refhost::Environment& env) {
    return "the module left host objects out of balance: " + env.Report();
}

}  // namespace

bool DecodeBmpFile(const refhost::ModuleLibrary& module, const std::string& path, Image* image,
                   JobProgress* progress, std::string* error) {
    refhost::Environment env(module);
    refhost::ReceptorPlan plan;
    if (progress != nullptr) {
        plan.onRow = [progress](int64_t rows, int32_t height) {
            progress->total.store(static_cast<uint64_t>(height));
            progress->done.store(static_cast<uint64_t>(rows));
        };
    }
    refhost::Image decoded;
    refhost::ReadOutcome outcome = refhost::ReadBmpFile(env, path, plan, &decoded);
    if (outcome.result != kVekOk) {
        std::vector<uint8_t> bytes;
        std::string readError;
        *error = ReadWholeFile(path, &bytes, &readError) ? RefusalReason(bytes, outcome.result) : readError;
        return false;
    }
    if (!env.Report().empty()) {
        *error = Unbalanced(env);
        return false;
    }
    *image = FromReceptorImage(decoded);
    return true;
}

bool EncodeBmpFile(const refhost::ModuleLibrary& module, const Image& image, int32_t depth, const std::string& path,
                   JobProgress* progress, std::string* error) {
    refhost::Environment env(module);
    VekResult result;
    {
        refhost::PixelSourceHost& source = env.Make<refhost::PixelSourceHost>(ToSourceImage(image));
        if (progress != nullptr) {
            progress->total.store(static_cast<uint64_t>(image.height));
            source.beforeCall = [progress](int call) {
                if (call >= 2) progress->done.store(static_cast<uint64_t>(call - 2));
            };
        }
        result = refhost::ExportToFile(env, source, depth, path);
        source.Release();
    }
    if (result != kVekOk) {
        *error = "the module could not write the image: " + ResultText(result);
        return false;
    }
    if (!env.Report().empty()) {
        *error = Unbalanced(env);
        return false;
    }
    return true;
}

bool ParseDepth(const std::string& text, int32_t* depth) {
    struct Named {
        const char* text;
        int32_t depth;
    };
    static const Named kDepths[] = {
        {"8", kDepth8}, {"8rle", kDepth8RLE}, {"16", kDepth16}, {"24", kDepth24}, {"32", kDepth32Alpha},
    };
    for (const Named& named : kDepths) {
        if (text == named.text) {
            *depth = named.depth;
            return true;
        }
    }
    return false;
}

const char* DepthName(int32_t depth) {
    switch (depth) {
        case kDepth8: return "8";
        case kDepth8RLE: return "8rle";
        case kDepth16: return "16";
        case kDepth32Alpha: return "32";
        default: return "24";
    }
}

}  // namespace tool
