/*
 * Fills a BmpMetadata from the raw header bytes of a BMP. The overload with a ReadAt callback does
 * the work: it reads the head of the file once, checks it, and returns what it has gathered as
 * soon as a later field cannot be present. Only an embedded profile needs a second read. The
 * overload for a vector wraps the bytes in such a callback. Nothing is reported as an error: input
 * that is not a BMP gives the defaults and the colour space "not given".
 */
#include "tool/bmp_metadata.h"

#include "reader/bmp_header.h"
#include "reader/header_parse.h"

#include <algorithm>
#include <cstring>

namespace tool {
namespace {

// Offsets in the information header (from its size field) of the fields
// the module does not read.
constexpr uint32_t kCompressionAt = 16, kXResolutionAt = 24, kYResolutionAt = 28;
constexpr uint32_t kColourSpaceAt = 56;                        // 108- and 124-byte headers
constexpr uint32_t kProfileOffsetAt = 112, kProfileSizeAt = 116;  // 124-byte header
// 16 MiB; a larger size in the header is not believed, so it cannot cause a huge allocation.
constexpr uint32_t kLargestProfile = 16u << 20;

// Compared with values loaded low byte first, so 'sRGB' stands in the file as the bytes "BGRs".
enum : uint32_t {
    kCalibratedRgb = 0,
    kSrgb = 0x73524742,          // 'sRGB'
    kWindowsSpace = 0x57696E20,  // 'Win '
    kLinkedProfile = 0x4C494E4B,  // 'LINK'
    kEmbeddedProfile = 0x4D424544,  // 'MBED'
};

// Builds the value byte by byte, so neither the host's byte order nor the alignment of p matters.
uint32_t Load32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }

}  // namespace

BmpMetadata ReadBmpMetadata(const ReadAt& read) {
    BmpMetadata metadata;
    metadata.colourSpace = "not given";
    uint8_t head[bmp::kFileHeaderBytes + bmp::kLargestHeaderBytes] = {};
    const size_t got = read(0, head, sizeof head);
    // The 4 covers the header's size field, which is loaded next.
    if (got < bmp::kFileHeaderBytes + 4 || head[0] != 'B' || head[1] != 'M') return metadata;
    const uint8_t* info = head + bmp::kFileHeaderBytes;
    const uint32_t size = Load32(info);
    const auto layout = bmp::FindHeaderLayout(size);
    // A short read is fine for a small file as long as the header itself, up to the buffer's
    // limit, was read.
    if (!layout || got < bmp::kFileHeaderBytes + std::min<uint32_t>(size, bmp::kLargestHeaderBytes)) return metadata;
    const bool windows = layout->codes == bmp::CompressionCodes::kWindows;
    const uint32_t compression = layout->compression.bytes == 4 ? Load32(info + kCompressionAt) : 0;
    metadata.explicitAlpha = windows && (layout->masksHeld >= 4 || compression == bmp::kCompressionAlphaBitFields);
    if (layout->xPixelsPerMetre.bytes == 4 && layout->yPixelsPerMetre.bytes == 4) {
        // Read as signed: a value with the top bit set turns negative and is dropped by the test
        // below.
        const auto x = static_cast<int32_t>(Load32(info + kXResolutionAt));
        const auto y = static_cast<int32_t>(Load32(info + kYResolutionAt));
        if (x > 0 && y > 0) {
            metadata.image.xPixelsPerMetre = x;
            metadata.image.yPixelsPerMetre = y;
        }
    }
    // In a shorter header, offset 56 lies beyond its end and would give palette or pixel bytes.
    if (!windows || size < 108) return metadata;
    switch (Load32(info + kColourSpaceAt)) {
        case kCalibratedRgb: metadata.colourSpace = "calibrated RGB"; break;
        case kSrgb: metadata.colourSpace = "sRGB"; metadata.image.srgb = true; break;
        case kWindowsSpace: metadata.colourSpace = "Windows default (sRGB)"; metadata.image.srgb = true; break;
        case kLinkedProfile: metadata.colourSpace = "linked profile"; break;
        case kEmbeddedProfile: metadata.colourSpace = "embedded profile"; break;
        default: metadata.colourSpace = "unknown"; break;
    }
    if (size < 124 || Load32(info + kColourSpaceAt) != kEmbeddedProfile) return metadata;
    // The profile's offset counts from the start of the information header.
    const uint64_t at = uint64_t{bmp::kFileHeaderBytes} + Load32(info + kProfileOffsetAt);
    // Kept even when the profile is then not loaded; profileEmbedded becomes true only after a
    // complete read.
    metadata.profileBytes = Load32(info + kProfileSizeAt);
    if (metadata.profileBytes == 0 || metadata.profileBytes > kLargestProfile) return metadata;
    std::vector<uint8_t> profile(metadata.profileBytes);
    if (read(at, profile.data(), profile.size()) != profile.size()) return metadata;
    metadata.profileEmbedded = true;
    metadata.image.iccProfile = std::move(profile);
    metadata.image.srgb = false;
    return metadata;
}

BmpMetadata ReadBmpMetadata(const std::vector<uint8_t>& file) {
    return ReadBmpMetadata([&file](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        // Without this test the subtraction below would wrap. Near the end the count is cut:
        // offset 900 in 1000 bytes gives at most 100.
        if (offset >= file.size()) return 0;
        const size_t n = std::min<size_t>(count, file.size() - static_cast<size_t>(offset));
        std::memcpy(out, file.data() + offset, n);
        return n;
    });
}

}  // namespace tool
