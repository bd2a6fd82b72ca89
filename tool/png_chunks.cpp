/*
 * Reads the colour and resolution chunks of a PNG held in memory and inserts a colour chunk into
 * one already encoded. Reading walks the chunks in order up to the first IDAT and decodes no
 * pixels. Writing builds one complete chunk, length and CRC included, and splices it in behind
 * IHDR; a profile is first wrapped as a zlib stream without compression.
 */
#include "tool/png_chunks.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tool {
namespace {

// The inversions on entry and exit cancel between calls, so passing an earlier result as `crc`
// continues it over further bytes.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        return table;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG and zlib's checksum need: 0x12345678 becomes 12 34 56 78.
void Put32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(value >> shift));
}

std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> chunk;
    Put32(&chunk, static_cast<uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length, hence the 4 bytes skipped.
    Put32(&chunk, Crc32(chunk.data() + 4, chunk.size() - 4));
    return chunk;
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // Runs once even for empty data, since a stream needs a final block. 70000 bytes give blocks
    // of 65535 and 4465.
    do {
        const size_t n = std::min<size_t>(data.size() - at, 65535);
        const bool last = at + n == data.size();
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        // The length's complement follows it, low byte first: 4465 (0x1171) is written 71 11 8E
        // EE.
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    // Adler-32 of the uncompressed bytes, which ends the stream.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(&out, b << 16 | a);
    return out;
}

uint32_t Load32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

}  // namespace

PngColourChunks ReadColourChunks(const std::vector<uint8_t>& png) {
    PngColourChunks chunks;
    size_t at = 8;
    // Below 8 bytes the subtraction wraps to a huge value; the second test then ends the loop
    // before any read.
    while (png.size() - at >= 12 && at <= png.size()) {
        const uint32_t length = Load32(&png[at]);
        // Compared by subtraction, so a huge length cannot overflow; the loop test keeps the right
        // side from going below zero.
        if (length > png.size() - at - 12) break;
        const uint8_t* type = &png[at + 4];
        const uint8_t* data = &png[at + 8];
        if (std::memcmp(type, "IDAT", 4) == 0) break;
        if (std::memcmp(type, "sRGB", 4) == 0) chunks.srgb = true;
        if (std::memcmp(type, "iCCP", 4) == 0) chunks.iccp = true;
        if (std::memcmp(type, "gAMA", 4) == 0 && length == 4) chunks.gamma = Load32(data);
        // Unit 1 is the metre; other units leave both fields 0.
        if (std::memcmp(type, "pHYs", 4) == 0 && length == 9 && data[8] == 1) {
            const uint32_t x = Load32(data), y = Load32(data + 4);
            if (x > 0 && y > 0 && x <= 0x7FFFFFFF && y <= 0x7FFFFFFF) {
                chunks.xPixelsPerMetre = static_cast<int32_t>(x);
                chunks.yPixelsPerMetre = static_cast<int32_t>(y);
            }
        }
        at += 12 + size_t{length};
    }
    return chunks;
}

void AddColourChunks(const ImageMetadata& metadata, std::vector<uint8_t>* png) {
    std::vector<uint8_t> chunk;
    // A profile takes precedence over the sRGB flag, so at most one chunk is added.
    if (!metadata.iccProfile.empty()) {
        static const char kName[] = "ICC profile";
        std::vector<uint8_t> data(kName, kName + sizeof kName);  // the name and its NUL
        data.push_back(0);                                        // compression method: zlib
        const std::vector<uint8_t> profile = StoredZlib(metadata.iccProfile);
        data.insert(data.end(), profile.begin(), profile.end());
        chunk = Chunk("iCCP", data);
    } else if (metadata.srgb) {
        chunk = Chunk("sRGB", {0});  // perceptual intent
    } else {
        return;
    }
    // The signature (8 bytes), then IHDR: 4 length, 4 type, 13 data, 4 CRC.
    constexpr size_t kAfterHeader = 8 + 25;
    if (png->size() < kAfterHeader || std::memcmp(png->data() + 12, "IHDR", 4) != 0) return;
    png->insert(png->begin() + kAfterHeader, chunk.begin(), chunk.end());
}

}  // namespace tool
