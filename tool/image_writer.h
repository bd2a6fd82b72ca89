// Images written row by row, top row first, as PNG, PPM or PAM, into a sink
// of bytes: a writer holds a row at a time (and the PNG writer a few more
// while it chooses its compression), never the whole image.
#pragma once

#include "tool/image.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tool {

enum class ImageFormat;

// Where a writer's bytes go, in order. False once a write has failed.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};

// Bytes gathered in memory.
class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::vector<uint8_t>* bytes) : bytes_(bytes) {}
    bool Write(const uint8_t* data, size_t size) override {
        bytes_->insert(bytes_->end(), data, data + size);
        return true;
    }

private:
    std::vector<uint8_t>* bytes_;
};

class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    // `header` gives the size, channels, palette and metadata; its pixels
    // are not looked at. An indexed image becomes a palette PNG, and RGB for
    // PPM and PAM.
    virtual bool Begin(const Image& header, std::string* error) = 0;
    // Rows of the image that stand for the whole, for a writer that chooses
    // how to compress (the PNG writer); optional, after Begin and before the
    // first Row. Without them the PNG writer looks at the first rows it gets.
    virtual void Sample(const std::vector<const uint8_t*>& rows) { static_cast<void>(rows); }
    // The next row: header.rowBytes() bytes.
    virtual bool Row(const uint8_t* row, std::string* error) = 0;
    // After the last row.
    virtual bool End(std::string* error) = 0;
};

// A writer of `format` (PNG, PPM or PAM) into `sink`; null for another format.
std::unique_ptr<ImageWriter> MakeImageWriter(ImageFormat format, ByteSink& sink);
// The PNG writer of the platform's build.
std::unique_ptr<ImageWriter> MakePngWriter(ByteSink& sink);

// A whole image through a writer: rows spread over the image as the sample,
// then every row.
bool WriteWholeImage(ImageWriter& writer, const Image& image, std::string* error);

}  // namespace tool
