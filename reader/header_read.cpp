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

// Bit-field masks that follow the header take the place of a palette; a
// pixel-data offset that points among them says they are not there (as in
// 16-bit files whose rows start right after a 40-byte header).
ReadStatus CheckMasksPresent(const ColorTablePlan& table, const HeaderLayout& layout, const BmpHeaderInfo& info) {
    if (!table.masks || table.entries == 0) return ReadStatus::Ok();
    const uint64_t masksStart = uint64_t{kFileHeaderBytes} + layout.size;
    const uint64_t masksEnd = masksStart + uint64_t{table.entries} * table.entryBytes;
    if (info.pixelOffset >= masksStart && info.pixelOffset < masksEnd)
        return ReadStatus::Fail(ReadFault::kMalformed, "bit-field masks missing");
    return ReadStatus::Ok();
}

// Everything read so far (headers, masks, the palette entries read) ends at
// the source's position; the declared colour table ends after any entries
// stored beyond those read. The rows start at the file's pixel-data offset
// when it lies at or after the end of what was read and inside the file
// (writers leave gaps, and other readers pass over a colour table that a
// file above 8 bits declares but does not need); otherwise right at the end
// of the declared table.
ReadStatus FindPixelStart(HeaderSource& source, const ColorTablePlan& table, BmpHeaderInfo* info) {
    const uint32_t readEnd = source.position();
    uint32_t tableEnd = 0;
    if (!FitsWithin(readEnd + table.skipBytes, kMaxStreamPosition, &tableEnd))
        return ReadStatus::Fail(ReadFault::kTooLarge, "colour table reaches beyond 2^31 bytes");
    // The rows start at tableEnd anyway, and readEnd is where the source is.
    bool honoured = info->pixelOffset == tableEnd || info->pixelOffset == readEnd;
    // An offset beyond what a stream can address is past its end.
    if (!honoured && info->pixelOffset > readEnd && info->pixelOffset <= kMaxStreamPosition) {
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
    status = CheckMasksPresent(table, *layout, *info);
    if (!status.ok()) return status;

    // Above 8 bits only bit-field masks are read here.
    uint8_t colors[kPaletteSlots * 4];
    status = ReadBlock(source, colors, table.entries * table.entryBytes,
                       info->bitsPerPixel > 8 ? "file ends inside the bit-field masks" : "file ends inside the palette");
    if (!status.ok()) return status;
    DecodeColorTable(colors, table, *layout, info);
    return FindPixelStart(source, table, info);
}


}  // namespace bmp
