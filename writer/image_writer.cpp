#include "writer/image_writer.h"

#include "rle/rle_encoder.h"
#include "writer/bmp_headers.h"
#include "writer/stream_io.h"

#include <cstring>
#include <new>

namespace bmp {
namespace {

bool Offers(int32_t count, const int32_t* values, int32_t wanted) {
    for (int32_t i = 0; i < count; ++i)
        if (values[i] == wanted) return true;
    return false;
}

}  // namespace

ImageWriter::ImageWriter(HostStream* stream, const ExportOptions& options)
    : stream_(stream), options_(options), depth_(DepthFacts(options.depth)) {}

// The encoder of an image that did not end writes out what it holds and
// drops its stream reference before the caller gives the stream back.
ImageWriter::~ImageWriter() = default;

VekResult ImageWriter::Fail(VekResult result) {
    stage_ = Stage::kBroken;
    return result;
}

VekResult ImageWriter::NegotiateFormat(int32_t kindCount, int32_t* kinds, int32_t orderCount, int32_t* orders) {
    // The order rows of an image in progress arrive in cannot change.
    if (stage_ == Stage::kRows) return kErrGeneric;
    if (kindCount < 0) kindCount = 0;
    if (orderCount < 0) orderCount = 0;
    if ((kindCount > 0 && kinds == nullptr) || (orderCount > 0 && orders == nullptr)) return kErrGeneric;

    int32_t chosen;
    if (depth_.wantedKind >= 0 && Offers(kindCount, kinds, depth_.wantedKind)) {
        chosen = depth_.wantedKind;
    } else if (Offers(kindCount, kinds, kPixelRGB)) {
        chosen = kPixelRGB;
    } else {
        return kErrGeneric;
    }
    // Compressed rows go through the encoder in arrival order, which must be
    // the stored order, bottom row first.
    if (depth_.needsBottomUp && !Offers(orderCount, orders, kRowsBottomUp)) return kErrGeneric;

    kinds[0] = chosen;
    if (depth_.needsBottomUp) {
        orders[0] = kRowsBottomUp;
        rowOrder_ = kRowsBottomUp;
    } else {
        rowOrder_ = (orderCount > 0 && orders[0] == kRowsBottomUp) ? kRowsBottomUp : kRowsTopDown;
    }
    return kVekOk;
}

VekResult ImageWriter::BeginImage(const PixelImageInfo* info) {
    if (info == nullptr || stage_ == Stage::kRows || stage_ == Stage::kBroken) return kErrGeneric;
    const RowConversion conversion = ChooseConversion(info->format.pixelKind, info->format.componentBits, depth_);
    if (conversion == RowConversion::kRefused) return kErrGeneric;
    if (depth_.needsBottomUp && rowOrder_ != kRowsBottomUp) return kErrGeneric;

    int32_t start = 0;
    const VekResult position = stream_->ops->GetPosition(stream_, &start);
    if (position != kVekOk) return position;
    StoredLayout layout{};
    if (ComputeStoredLayout(options_, info->width, info->height, start, &layout) != LayoutRefusal::kNone)
        return kErrGeneric;
    // Made before the first byte is written: a failed allocation leaves the
    // stream untouched. Zero, so that the padding of every row is zero.
    row_.assign(static_cast<size_t>(layout.rowBytes), 0);
    const bool bottomUp = rowOrder_ == kRowsBottomUp;
    if (conversion == RowConversion::kRgbDither332)
        batch_.Begin(layout, bottomUp ? -1 : 1);
    else
        batch_ = DitherBatch();

    layout_ = layout;
    conversion_ = conversion;
    indexBits_ = static_cast<uint32_t>(info->format.componentBits);
    nextRow_ = bottomUp ? layout.height - 1 : 0;
    rowStep_ = bottomUp ? -1 : 1;
    endRow_ = bottomUp ? -1 : layout.height;
    dither_ = DitherGenerator();  // every image dithers from the same start
    prefetch_.Begin(static_cast<size_t>(RowBytes(static_cast<uint32_t>(layout.width),
                                                 static_cast<uint32_t>(info->format.componentBits),
                                                 static_cast<uint32_t>(info->format.components))));
    encoder_.reset();

    // From the first byte written on, a failure ends the image.
    const VekResult result = WriteHeaders(*info);
    if (result != kVekOk) return Fail(result);
    stage_ = Stage::kRows;
    return kVekOk;
}

VekResult ImageWriter::WriteHeaders(const PixelImageInfo& info) {
    const BmpHeaders headers = BuildHeaders(layout_, info);
    VekResult result = WriteExactly(stream_, headers.file.data(), kFileHeaderBytes);
    if (result == kVekOk) result = WriteExactly(stream_, headers.info.data(), layout_.headerBytes);
    if (result == kVekOk && depth_.palette) result = WriteExactly(stream_, headers.palette.data(), kPaletteBytes);
    if (result != kVekOk || layout_.compression != kCompressionRle8) return result;

    encoder_.reset(new (std::nothrow) RleCodec(stream_, headers.info.data()));
    if (!encoder_) return kErrOutOfMemory;
    return encoder_->BeginEncode();
}

VekResult ImageWriter::PutRow(int32_t rowIndex, const uint8_t* pixels) {
    if (stage_ != Stage::kRows) return kErrGeneric;
    // Only the expected row; a wrong one changes nothing.
    if (rowIndex != nextRow_ || rowIndex < 0 || rowIndex >= layout_.height || pixels == nullptr) return kErrGeneric;
    // The row is not expected again: if it cannot be stored the image is lost.
    nextRow_ += rowStep_;
    prefetch_.Arrived(pixels, nextRow_ == endRow_);

    if (batch_.holds()) {
        if (!batch_.Hold(rowIndex, pixels, nextRow_ == endRow_)) return kVekOk;
        const StoredRows rows = batch_.Dither(dither_);
        return StoreRows(rows);
    }
    uint8_t* row = row_.data();
    ConvertRow(conversion_, indexBits_, dither_, row, pixels, static_cast<uint32_t>(layout_.width), rowIndex);
    std::memset(row + layout_.pixelBytes, 0, static_cast<size_t>(layout_.rowBytes - layout_.pixelBytes));
    return StoreRows(StoredRows{row, 1, rowIndex});
}

VekResult ImageWriter::StoreRows(const StoredRows& rows) {
    const uint32_t rowBytes = static_cast<uint32_t>(layout_.rowBytes);
    VekResult result = kVekOk;
    if (encoder_) {
        for (uint32_t k = 0; k < rows.count && result == kVekOk; ++k) {
            // Refuse a line that could carry the file past the position range.
            uint32_t encoded = 0;
            encoder_->GetEncodedSize(&encoded);
            if (int64_t{encoded} + MaxEncodedLineBytes(layout_.width) > MaxEncodedBytes(layout_))
                return Fail(kErrGeneric);
            result = encoder_->EncodeRow(rows.bytes + size_t{k} * rowBytes, rowBytes);
        }
    } else {
        // Rows after each other in the file: one write.
        result = WriteExactlyAt(stream_, StoredRowPosition(layout_, rows.bottomRow), rows.bytes, rows.count * rowBytes);
    }
    return result == kVekOk ? kVekOk : Fail(result);
}

VekResult ImageWriter::EndImage() {
    if (stage_ != Stage::kRows) return kErrGeneric;
    if (nextRow_ != endRow_) return Fail(kErrGeneric);
    const VekResult result = FinishFile();
    if (result != kVekOk) return Fail(result);
    stage_ = Stage::kDone;
    return kVekOk;
}

VekResult ImageWriter::FinishFile() {
    int64_t end = int64_t{layout_.start} + layout_.fileSize;
    VekResult result = kVekOk;
    if (encoder_) {
        uint32_t encoded = 0;
        encoder_->GetEncodedSize(&encoded);
        encoder_.reset();  // writes out what it still holds and drops its stream reference
        result = PatchValueAt(stream_, layout_.start + kFileSizeFieldOffset,
                              encoded + static_cast<uint32_t>(layout_.pixelOffset));
        if (result == kVekOk) result = PatchValueAt(stream_, layout_.start + kImageSizeFieldOffset, encoded);
        end = int64_t{layout_.start} + layout_.pixelOffset + encoded;
    }
    // The signature last: only now is the file a BMP.
    uint8_t signature[2];
    StoreLittle(signature, kFileSignature, sizeof signature);
    if (result == kVekOk)
        result = WriteExactlyAt(stream_, layout_.start + kSignatureFieldOffset, signature, sizeof signature);
    // A file embedded in a larger stream is followed by whatever the host
    // writes next, so the stream is left at the file's end.
    if (result == kVekOk) result = stream_->ops->SetPosition(stream_, static_cast<int32_t>(end));
    return result;
}

}  // namespace bmp
