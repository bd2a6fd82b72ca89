// The reading half of header parsing: which blocks to read, in which order,
// and where the rows start.
#include "reader/checked_size.h"
#include "reader/header_parse.h"

#include <algorithm>
#include <cstring>

namespace bmp {
namespace {

ReadStatus ReadBlock(HeaderSource& source, uint8_t* dst, uint32_t count, const char* truncatedText) {
    ReadStatus status = source.Read(dst, count);
    if (status.fault == ReadFault::kTruncated) status.text = truncatedText;
    return status;
}

// The colour table ends after the entries read and any stored beyond them.
// The rows start at the file's pixel-data offset when it lies at or after
// that end and inside the file (writers may leave a gap there); otherwise
// right at that end.
ReadStatus FindPixelStart(HeaderSource& source, const ColorTablePlan& table, BmpHeaderInfo* info) {
    uint32_t tableEnd = 0;
    if (!FitsWithin(source.position() + table.skipBytes, kMaxStreamPosition, &tableEnd))
        return ReadStatus::Fail(ReadFault::kTooLarge, "colour table reaches beyond 2^31 bytes");
    bool honoured = info->pixelOffset == tableEnd;
    // An offset beyond what a stream can address is past its end.
    if (info->pixelOffset > tableEnd && info->pixelOffset <= kMaxStreamPosition) {
        ReadStatus status = source.ProbeAt(info->pixelOffset, &honoured);
        if (!status.ok()) return status;
    }
    info->pixelStart = honoured ? info->pixelOffset : tableEnd;
    if (source.position() == info->pixelStart) return ReadStatus::Ok();
    return source.MoveTo(info->pixelStart);
}

}  // namespace

ReadStatus ParseHeaders(HeaderSource& source, BmpHeaderInfo* info) {
    uint8_t fileHeader[kFileHeaderBytes];
    ReadStatus status = ReadBlock(source, fileHeader, sizeof fileHeader, "file ends inside the file header");
    if (status.ok()) status = DecodeFileHeader(fileHeader, &info->pixelOffset);
    if (!status.ok()) return status;

    uint8_t header[kLargestHeaderBytes] = {};
    status = ReadBlock(source, header, 4, "file ends inside the information header");
    if (!status.ok()) return status;
    uint32_t size = LoadField(header, kInfoHeaderFields[kInfoSize]);
    const std::optional<HeaderLayout> layout = FindHeaderLayout(size);
    if (!layout) return ReadStatus::Fail(ReadFault::kMalformed, "unknown information header size");
    status = ReadBlock(source, header + 4, layout->size - 4, "file ends inside the information header");
    if (!status.ok()) return status;

    ColorTablePlan table;
    status = DecodeInfoHeader(header, *layout, info, &table);
    if (!status.ok()) return status;
    FitPaletteToOffset(*info, *layout, &table);

    // Above 8 bits only bit-field masks are read here.
    uint8_t colors[kPaletteSlots * 4];
    status = ReadBlock(source, colors, table.entries * table.entryBytes,
                       info->bitsPerPixel > 8 ? "file ends inside the bit-field masks" : "file ends inside the palette");
    if (!status.ok()) return status;
    DecodeColorTable(colors, table, *layout, info);
    return FindPixelStart(source, table, info);
}


}  // namespace bmp
