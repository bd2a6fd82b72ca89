// PNG through libpng, read and written from memory. Every kind of PNG is
// read into the tool's image: palette files stay indexed (their tRNS kept as
// the palette's alpha), grey files become indices into a palette of greys,
// and 16-bit samples are rounded to 8 bits. Only a file that says its
// samples are linear light gets the sRGB curve; nothing else is converted.
#include "tool/image_files.h"
#include "tool/image_writer.h"
#include "tool/sample_scaling.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace tool {
namespace {

// libpng reports errors by longjmp to the setjmp of the call that began the
// work; every C++ object lives in that caller's frame, so none is skipped.
struct PngErrors {
    char message[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message);
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (input->size - input->at < count) png_error(png, "the file ends early");
    std::memcpy(out, input->data + input->at, count);
    input->at += count;
}


// What a file's header and colour chunks say, and how its rows are read.
struct ReadPlan {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    bool linear = false;     // samples are linear light: encode them with the sRGB curve
    int channels = 0;        // of the tool's image: 1 (indices), 3 or 4
    bool wide = false;       // rows come as 16-bit samples, reduced afterwards
    size_t rowBytes = 0;     // of one row as libpng delivers it
};

void ReadMetadata(png_structp png, png_infop info, ImageMetadata* metadata) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER && x > 0 && y > 0 &&
        x <= 0x7FFFFFFF && y <= 0x7FFFFFFF) {
        metadata->xPixelsPerMetre = static_cast<int32_t>(x);
        metadata->yPixelsPerMetre = static_cast<int32_t>(y);
    }
    int intent = 0;
    metadata->srgb = png_get_sRGB(png, info, &intent) != 0;
    png_charp name = nullptr;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    int compression = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0 && profile != nullptr)
        metadata->iccProfile.assign(profile, profile + length);
}

// Chooses the transforms for the file's kind; the palette of indexed and
// grey images is filled here.
void PlanTransforms(png_structp png, png_infop info, ReadPlan* plan, Image* image) {
    plan->width = png_get_image_width(png, info);
    plan->height = png_get_image_height(png, info);
    plan->bitDepth = png_get_bit_depth(png, info);
    plan->colorType = png_get_color_type(png, info);
    const bool hasKey = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    double gamma = 0;
    if (!png_get_valid(png, info, PNG_INFO_sRGB) && !png_get_valid(png, info, PNG_INFO_iCCP) &&
        png_get_gAMA(png, info, &gamma) != 0)
        plan->linear = IsLinearGamma(static_cast<uint32_t>(gamma * 100000 + 0.5));
    const auto table8 = ColourTable8(plan->linear);

    if (plan->bitDepth < 8) png_set_packing(png);  // one byte a sample, its value unchanged
    if (plan->colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        for (int i = 0; i < count; ++i)
            image->palette.push_back({table8[entries[i].red], table8[entries[i].green], table8[entries[i].blue]});
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (hasKey && png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) != 0 && alpha != nullptr)
            image->paletteAlpha.assign(alpha, alpha + std::min(alphaCount, count));
        plan->channels = 1;
    } else if (plan->colorType == PNG_COLOR_TYPE_GRAY && (plan->bitDepth <= 8 || !hasKey)) {
        // Grey samples are indices into a palette of their greys; a tRNS
        // grey makes its one entry transparent.
        const uint32_t levels = plan->bitDepth == 16 ? 256 : 1u << plan->bitDepth;
        for (uint32_t v = 0; v < levels; ++v) {
            const uint8_t grey = plan->bitDepth == 16 ? static_cast<uint8_t>(v) : table8[v * 255 / (levels - 1)];
            image->palette.push_back({grey, grey, grey});
        }
        png_color_16p key = nullptr;
        if (hasKey && png_get_tRNS(png, info, nullptr, nullptr, &key) != 0 && key != nullptr && key->gray < levels) {
            image->paletteAlpha.assign(levels, 255);
            image->paletteAlpha[key->gray] = 0;
        }
        plan->channels = 1;
    } else {
        // Colour keys become alpha; grey with alpha becomes RGBA.
        if (hasKey) png_set_tRNS_to_alpha(png);
        if (plan->colorType == PNG_COLOR_TYPE_GRAY || plan->colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        const bool alpha = hasKey || (plan->colorType & PNG_COLOR_MASK_ALPHA) != 0;
        plan->channels = alpha ? 4 : 3;
    }
    plan->wide = plan->bitDepth == 16;
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    plan->rowBytes = png_get_rowbytes(png, info);
}

// The rows as libpng delivers them, reduced to the tool's 8-bit samples in place.
void FinishSamples(const ReadPlan& plan, std::vector<uint8_t>* raw, Image* image) {
    const size_t samples = image->pixelCount() * static_cast<size_t>(plan.channels);
    if (plan.wide) {
        // A 16-bit grey image's index is its rounded grey (its palette is every grey).
        const std::vector<uint8_t> colour = ColourTable16(plan.linear);
        const uint8_t* in = raw->data();
        uint8_t* out = raw->data();
        for (size_t i = 0; i < samples; ++i, in += 2) {
            const uint32_t v = uint32_t{in[0]} << 8 | in[1];
            const bool alpha = plan.channels == 4 && i % 4 == 3;
            out[i] = alpha ? Alpha16To8(v) : colour[v];
        }
        raw->resize(samples);
    } else if (plan.linear && plan.channels != 1) {
        const auto table = ColourTable8(true);
        for (size_t i = 0; i < samples; ++i)
            if (plan.channels == 3 || i % 4 != 3) (*raw)[i] = table[(*raw)[i]];
    }
    image->pixels = std::move(*raw);
}

}  // namespace

bool DecodePng(const std::vector<uint8_t>& bytes, Image* image, std::string* error) {
    PngErrors errors;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, &OnError, &OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory";
        return false;
    }
    MemoryInput input{bytes.data(), bytes.size(), 0};
    ReadPlan plan;
    std::vector<uint8_t> raw;
    std::vector<png_bytep> rows;
    Image decoded;
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &input, &ReadFromMemory);
        // Sizes are checked below, before anything is allocated for the rows.
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_read_info(png, info);
        ReadMetadata(png, info, &decoded.metadata);
        PlanTransforms(png, info, &plan, &decoded);
        if (CheckImageSize(plan.width, plan.height, error)) {
            decoded.width = static_cast<int32_t>(plan.width);
            decoded.height = static_cast<int32_t>(plan.height);
            decoded.channels = plan.channels;
            raw.resize(plan.rowBytes * plan.height);
            rows.resize(plan.height);
            for (png_uint_32 y = 0; y < plan.height; ++y) rows[y] = raw.data() + plan.rowBytes * y;
            png_read_image(png, rows.data());
            png_read_end(png, nullptr);
            ok = true;
        }
    } else {
        *error = errors.message[0] != '\0' ? errors.message : "not a PNG file";
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return false;
    FinishSamples(plan, &raw, &decoded);
    *image = std::move(decoded);
    return true;
}

namespace {

// The fewest bits a palette of `entries` needs.
int IndexBits(size_t entries) { return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8; }

void WriteMetadata(png_structp png, png_infop info, const ImageMetadata& metadata) {
    if (metadata.xPixelsPerMetre > 0 && metadata.yPixelsPerMetre > 0)
        png_set_pHYs(png, info, static_cast<png_uint_32>(metadata.xPixelsPerMetre),
                     static_cast<png_uint_32>(metadata.yPixelsPerMetre), PNG_RESOLUTION_METER);
    // A profile says everything about the colours; sRGB only when the file said so.
    if (!metadata.iccProfile.empty())
        png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, metadata.iccProfile.data(),
                     static_cast<png_uint_32>(metadata.iccProfile.size()));
    else if (metadata.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
}

void WriteToSink(png_structp png, png_bytep data, png_size_t count) {
    if (!static_cast<ByteSink*>(png_get_io_ptr(png))->Write(data, count)) png_error(png, "the output cannot be written");
}

// Counts the bytes it is given, for sample encodings.
class CountingSink : public ByteSink {
public:
    bool Write(const uint8_t*, size_t size) override {
        bytes += size;
        return true;
    }
    size_t bytes = 0;
};

// One PNG being written: libpng's structures, made by the constructor
// (null when memory runs out) and destroyed once.
struct PngWrite {
    PngErrors errors;
    png_structp png = nullptr;
    png_infop info = nullptr;

    PngWrite() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, &OnError, &OnWarning);
        info = png != nullptr ? png_create_info_struct(png) : nullptr;
    }
    ~PngWrite() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
    PngWrite(const PngWrite&) = delete;
    PngWrite& operator=(const PngWrite&) = delete;
};

// The header's chunks before the rows, and the compression: zlib's run-length
// strategy, or libpng's default (level 6, filtered).
void Describe(png_structp png, png_infop info, const Image& header, const std::vector<png_color>& palette,
              bool runLength) {
    png_set_benign_errors(png, 1);
    // A profile libpng thinks odd is still the file's own: kept as it is.
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
    if (runLength) png_set_compression_strategy(png, Z_RLE);
    const auto width = static_cast<png_uint_32>(header.width), height = static_cast<png_uint_32>(header.height);
    if (header.indexed()) {
        png_set_IHDR(png, info, width, height, IndexBits(palette.size()), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (!header.paletteAlpha.empty())
            png_set_tRNS(png, info, header.paletteAlpha.data(),
                         static_cast<int>(std::min(header.paletteAlpha.size(), palette.size())), nullptr);
    } else {
        png_set_IHDR(png, info, width, height, 8, header.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    }
}

// The bytes of the sample rows alone as a PNG of the header's kind.
size_t SampleBytes(const Image& header, const std::vector<png_color>& palette,
                   const std::vector<const uint8_t*>& rows, bool runLength) {
    PngWrite write;
    CountingSink counted;
    if (write.info == nullptr) return 0;
    Image sample = header;
    sample.height = static_cast<int32_t>(rows.size());
    if (setjmp(png_jmpbuf(write.png)) != 0) return SIZE_MAX;
    png_set_write_fn(write.png, &counted, &WriteToSink, nullptr);
    Describe(write.png, write.info, sample, palette, runLength);
    png_write_info(write.png, write.info);
    if (header.indexed()) png_set_packing(write.png);
    for (const uint8_t* row : rows) png_write_row(write.png, row);
    png_write_end(write.png, nullptr);
    return counted.bytes;
}

// The rows libpng compresses, measured (bench/png_settings): after the
// adaptive filters, zlib's run-length strategy makes photographs about as
// small as level 6 does, four times faster, and no larger than Pillow's; on
// images whose channels repeat each other (grey kept as RGB) it makes them
// half as large again. The rows chosen as the sample decide: run length
// unless it comes out more than 2 % larger.
class LibpngWriter : public ImageWriter {
public:
    explicit LibpngWriter(ByteSink& sink) : sink_(sink) {}

    void Sample(const std::vector<const uint8_t*>& rows) override {
        if (!chosen_ && !rows.empty()) Choose(rows);
    }

    bool Begin(const Image& header, std::string* error) override {
        header_ = header.Header();
        for (const auto& entry : header.palette) palette_.push_back({entry[0], entry[1], entry[2]});
        if (write_.info == nullptr) return Fail("out of memory", error);
        return true;
    }

    bool Row(const uint8_t* row, std::string* error) override {
        if (!started_) {
            // Held until enough rows have come to choose the compression from.
            held_.emplace_back(row, row + header_.rowBytes());
            if (!chosen_ && held_.size() < kSampleRows) return true;
            return Start(error);
        }
        if (setjmp(png_jmpbuf(write_.png)) != 0) return Fail(write_.errors.message, error);
        png_write_row(write_.png, row);
        return true;
    }

    bool End(std::string* error) override {
        if (!started_ && !Start(error)) return false;
        if (setjmp(png_jmpbuf(write_.png)) != 0) return Fail(write_.errors.message, error);
        png_write_end(write_.png, nullptr);
        return true;
    }

private:
    static constexpr size_t kSampleRows = 64;

    void Choose(const std::vector<const uint8_t*>& rows) {
        const size_t runs = SampleBytes(header_, palette_, rows, true);
        const size_t deflate = SampleBytes(header_, palette_, rows, false);
        runLength_ = runs <= deflate + deflate / 50;
        chosen_ = true;
    }

    // The header's chunks, then the rows held so far.
    bool Start(std::string* error) {
        if (!chosen_) {
            std::vector<const uint8_t*> rows;
            for (const auto& row : held_) rows.push_back(row.data());
            if (!rows.empty()) Choose(rows);
        }
        started_ = true;
        if (setjmp(png_jmpbuf(write_.png)) != 0) return Fail(write_.errors.message, error);
        png_set_write_fn(write_.png, &sink_, &WriteToSink, nullptr);
        Describe(write_.png, write_.info, header_, palette_, runLength_);
        WriteMetadata(write_.png, write_.info, header_.metadata);
        png_write_info(write_.png, write_.info);
        if (header_.indexed()) png_set_packing(write_.png);
        for (const auto& row : held_) png_write_row(write_.png, row.data());
        held_.clear();
        held_.shrink_to_fit();
        return true;
    }

    static bool Fail(const char* message, std::string* error) {
        *error = std::string("cannot make the PNG: ") + message;
        return false;
    }

    ByteSink& sink_;
    PngWrite write_;
    Image header_;
    std::vector<png_color> palette_;
    std::vector<std::vector<uint8_t>> held_;
    bool chosen_ = false, runLength_ = false, started_ = false;
};

}  // namespace

std::unique_ptr<ImageWriter> MakePngWriter(ByteSink& sink) { return std::make_unique<LibpngWriter>(sink); }

}  // namespace tool
