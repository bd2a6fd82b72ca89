// One write in progress: the writer's receptor turns the image a host's pixel
// source pushes into a BMP on the write's stream. NegotiateFormat agrees a
// kind and a row order, BeginImage writes the headers and the palette,
// PutRow stores each row, EndImage finishes the file. Everything the write
// needs lives here, made for the one WriteToStream call and gone with it:
// the export options it began with, the stored layout and the conversion
// fixed at BeginImage, the row buffer, the dither generator, the rows held
// for the dither and the RLE encoder. Two writes, on one instance or two, on
// one thread or several, never share any of it.
//
// RGB rows dithered to 8 bits (uncompressed and RLE8) narrower than a batch
// of the dither are held back: PutRow copies each in and succeeds, and the
// PutRow that completes a batch (or brings the image's last row) dithers and
// stores all its rows, as one write where they lie one after another in the
// file, or hands them to the encoder in order. A failure there fails that
// PutRow and breaks the image, held rows and all. Since the last row always
// completes a batch, no row is held at EndImage: an image that ends finished
// has every row stored. Rows of every other depth and conversion, and wider
// rows, are stored at their own PutRow.
#pragma once

#include "host/codec_interfaces.h"
#include "rle/rle_codec.h"
#include "writer/dither/dither332.h"
#include "writer/dither_batch.h"
#include "writer/next_row_prefetch.h"
#include "writer/output_depths.h"
#include "writer/row_conversion.h"
#include "writer/stored_layout.h"

#include <memory>
#include <vector>

namespace bmp {

class ImageWriter {
public:
    // The stream is the caller's, valid for the writer's life; the file
    // starts where the stream stands at BeginImage.
    ImageWriter(HostStream* stream, const ExportOptions& options);
    ~ImageWriter();
    ImageWriter(const ImageWriter&) = delete;
    ImageWriter& operator=(const ImageWriter&) = delete;

    // The wanted kind of the depth (indices at the palette depths, RGBA at 32
    // bits, none at 16 and 24) wins wherever it stands in `kinds`; failing
    // that, RGB. RLE8 output needs bottom-up rows; at other depths the first
    // offered order is taken as it is (any value but bottom-up meaning
    // top-down). On success kinds[0] holds the choice and, for RLE8,
    // orders[0] is bottom-up. On refusal (kErrGeneric) nothing is changed.
    // Refused while an image is taking rows.
    VekResult NegotiateFormat(int32_t kindCount, int32_t* kinds, int32_t orderCount, int32_t* orders);

    // Refuses, before anything is written, an image that cannot be written as
    // announced: a pairing of kind, component bits and depth without a
    // conversion, RLE8 output without bottom-up rows, a width or height
    // below 1, RLE8 dimensions above 65535, or a file that would pass the
    // 32-bit position range. The file header is written with its signature
    // zero, so that no reader takes the file for a BMP before EndImage.
    VekResult BeginImage(const PixelImageInfo* info);

    // The expected row only (a wrong one changes nothing), converted and
    // stored at its place (uncompressed) or handed to the encoder (RLE8), at
    // once or with its batch (see above).
    VekResult PutRow(int32_t rowIndex, const uint8_t* pixels);

    // kErrGeneric unless every row has arrived. RLE8: finishes the encoder
    // and patches the two size fields. Then the signature; leaves the stream
    // at the end of the file.
    VekResult EndImage();

    // True once EndImage finished an image.
    bool finished() const { return stage_ == Stage::kDone; }

private:
    enum class Stage : uint8_t {
        kIdle,    // no image begun
        kRows,    // BeginImage succeeded; rows may arrive
        kBroken,  // a failure ended the image: no further row or end is accepted
        kDone,    // EndImage finished an image; another may begin
    };

    // The one way an image breaks: after it nothing more is written for it.
    VekResult Fail(VekResult result);
    VekResult WriteHeaders(const PixelImageInfo& info);
    // Stores converted rows: one write (uncompressed), or row after row to
    // the encoder (RLE8).
    VekResult StoreRows(const StoredRows& rows);
    VekResult FinishFile();

    HostStream* stream_;
    const ExportOptions options_;
    const DepthRow& depth_;
    Stage stage_ = Stage::kIdle;
    // Until negotiated, rows are expected in the stored order.
    int32_t rowOrder_ = kRowsBottomUp;

    // Fixed at BeginImage for the whole image.
    StoredLayout layout_{};
    RowConversion conversion_ = RowConversion::kRefused;
    uint32_t indexBits_ = 0;
    int32_t nextRow_ = 0;
    int32_t rowStep_ = 1;
    int32_t endRow_ = 0;  // nextRow_ once every row has arrived

    std::vector<uint8_t> row_;  // one stored row, reused for every row
    DitherGenerator dither_;
    DitherBatch batch_;  // the RGB rows held for the dither
    NextRowPrefetch prefetch_;
    std::unique_ptr<RleCodec> encoder_;
};

}  // namespace bmp
