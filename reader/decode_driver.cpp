// ReadImage: the producer side of the receptor protocol for one BMP. The
// call keeps everything it uses (services, stream, RLE codec, buffers) in
// locals and never touches the instance's stream or codec fields, which
// belong to the writer: a host may read and write on one instance at once.
#include "reader/decode_driver.h"

#include "frame/codec_instance.h"
#include "frame/host_ref.h"
#include "pixels/row_delivery.h"
#include "reader/checked_size.h"
#include "reader/header_parse.h"
#include "reader/stream_source.h"
#include "rle/rle_codec.h"
#include "rle/rle_decoder.h"

#include <cstring>

namespace bmp {
namespace {

// What the reader offers, most wanted first: indices for a palette image,
// RGBA for pixels with alpha, RGB for every image, and RGBA (alpha 255) after
// RGB for palette and 24-bit pixels, for a host that keeps four bytes a pixel.
struct Offer {
    int32_t kinds[3];
    int32_t kindCount;
    PixelSize size;
    int32_t order;

    bool Accepts(int32_t kind, const PixelSize& agreedSize, int32_t agreedOrder) const {
        bool kindOffered = false;
        for (int32_t i = 0; i < kindCount; ++i) kindOffered = kindOffered || kinds[i] == kind;
        return kindOffered && agreedSize.height == size.height && agreedSize.width == size.width &&
               agreedOrder == order;
    }
};

Offer OfferFor(const BmpHeaderInfo& header) {
    Offer offer{{kPixelRGB, kPixelRGB, kPixelRGB}, 1, {header.height, header.width}, header.rowOrder};
    if (header.bitsPerPixel <= 8) {
        offer.kinds[0] = kPixelIndexed;
        offer.kinds[2] = kPixelRGBA;
        offer.kindCount = 3;
    } else if (header.alphaMask != 0) {
        offer.kinds[0] = kPixelRGBA;
        offer.kindCount = 2;
    } else if (header.bitsPerPixel == 24) {
        offer.kinds[1] = kPixelRGBA;
        offer.kindCount = 2;
    }
    return offer;
}

// The receptor's choice, checked against the offer: a kind, size or order
// that was not offered would make rows of another size or order than the
// receptor expects, so it is refused before BeginImage.
ReadStatus Negotiate(IVekReceptorPixels* receptor, const Offer& offer, int32_t* agreedKind) {
    Offer asked = offer;  // the receptor may write into all three arrays
    VekResult result = receptor->ops->NegotiateFormat(receptor, asked.kindCount, asked.kinds, 1, &asked.size, 0, 1,
                                                      &asked.order);
    if (result != kVekOk) return ReadStatus::Fail(ReadFault::kProtocol, "the receptor refused every offer");
    if (!offer.Accepts(asked.kinds[0], asked.size, asked.order))
        return ReadStatus::Fail(ReadFault::kProtocol, "the receptor chose what was not offered");
    *agreedKind = asked.kinds[0];
    return ReadStatus::Ok();
}

void FillImageInfo(const BmpHeaderInfo& header, int32_t kind, PixelImageInfo* info) {
    std::memset(info, 0, sizeof *info);
    info->height = header.height;
    info->width = header.width;
    bool resolutionGiven = header.xDpi >= 1 && header.yDpi >= 1;
    info->xDpi = resolutionGiven ? header.xDpi : 72;
    info->yDpi = resolutionGiven ? header.yDpi : 72;
    PixelFormatInfo& format = info->format;
    format.pixelKind = kind;
    format.components = static_cast<int16_t>(kind == kPixelRGB ? 3 : kind == kPixelRGBA ? 4 : 1);
    format.componentBits = static_cast<int16_t>(kind == kPixelIndexed ? header.bitsPerPixel : 8);
    // Within kMaxRowBytes: the width is at most kMaxReadDimension.
    info->pixelRowBytes = static_cast<int32_t>(RowBytes(static_cast<uint32_t>(header.width),
                                                        static_cast<uint32_t>(format.componentBits),
                                                        static_cast<uint32_t>(format.components)));
    format.importantCount = header.importantCount;
    format.entryCount = header.entryCount;
    std::memcpy(format.palette, header.palette, sizeof format.palette);
}

// RLE rows go to the same delivery as stored rows: the decoder's packed
// indices are a stored 8-bit or 4-bit row, and its RGB and RGBA rows are
// finished.
class DeliverDecodedRows : public RleRowOutput {
public:
    DeliverDecodedRows(RowDelivery& delivery, bool finished) : delivery_(delivery), finished_(finished) {}
    VekResult Row(const uint8_t* row) override {
        return finished_ ? delivery_.DeliverFinished(row) : delivery_.Deliver(row);
    }
    VekResult SameRowAgain() override { return delivery_.DeliverAgain(); }

private:
    RowDelivery& delivery_;
    bool finished_;
};

VekResult DeliverStoredRows(HostStream* stream, const BmpHeaderInfo& header, RowDelivery& delivery) {
    const uint32_t pixelBytes =
        static_cast<uint32_t>((uint64_t{header.bitsPerPixel} * static_cast<uint32_t>(header.width) + 7) / 8);
    StoredRowReader rows(stream, header.storedRowBytes, pixelBytes, static_cast<uint32_t>(header.height));
    while (!delivery.complete()) {
        uint32_t count = 0;
        const uint8_t* first = rows.NextRows(&count);
        // The stream's own code is not passed on: a short row is a short file.
        if (first == nullptr) return kErrGeneric;
        VekResult result = delivery.DeliverRows(first, count, header.storedRowBytes);
        if (result != kVekOk) return result;
    }
    return kVekOk;
}

// RGB and RGBA rows are painted by the decoder itself, runs as fills of one
// colour, so that a row costs what its codes write (converting whole index
// rows would cost the claimed width every row); index rows are assembled
// and handed on as they are.
VekResult DeliverRleRows(HostStream* stream, const BmpHeaderInfo& header, int32_t kind, RowDelivery& delivery) {
    RleCodec codec(stream, header.infoHeader);
    const PaletteTable* palette = kind != kPixelIndexed ? &delivery.PaletteColours() : nullptr;
    DeliverDecodedRows rows(delivery, palette != nullptr);
    const uint32_t bits = header.compression == kCompressionRle8 ? 8 : 4;
    return codec.Decode(bits, rows, header.width, header.height, palette, kind == kPixelRGBA ? 4 : 3);
}

// What one call holds of the host, released in reverse order on every path:
// the stream (closed first when it was opened), then both services.
struct SourceHold {
    HostRef<HostFormatServices> formats;
    HostRef<HostFileServices> files;
    StreamRef stream;
};

// Opens the read source's stream: services, format code, stream, Open.
VekResult OpenSource(HostCallback* callback, uint32_t source, SourceHold& hold) {
    VekResult result = CreateService(callback, kIidHostFormatServices, hold.formats);
    if (result != kVekOk) return result;
    result = CreateService(callback, kIidHostFileServices, hold.files);
    if (result != kVekOk) return result;
    StreamRequest request{};
    result = hold.formats->ops->LookupFormat(hold.formats.get(), kVekCfFormat_TranslateBMP, &request.formatCode);
    if (result != kVekOk) return result;
    request.values[0] = 0;
    request.values[1] = 1;
    request.values[2] = -1;
    request.values[3] = 2;
    result = hold.files->ops->CreateSourceStream(hold.files.get(), source, &request, hold.stream.out());
    if (result != kVekOk) return result;
    if (hold.stream.get() == nullptr) return kErrGeneric;
    return hold.stream.Open(kStreamRead);
}

}  // namespace

VekResult ReadBmpImage(HostObject* owner, IVekReceptorPixels* receptor, const VekGuid* receptorIid) {
    if (owner == nullptr || receptor == nullptr || receptorIid == nullptr ||
        !VekGuidEqual(receptorIid, &kIidVekReceptorPixels))
        return kErrGeneric;

    SourceHold hold;
    VekResult result = OpenSource(owner->callback, CodecOf(owner).readSource, hold);
    if (result != kVekOk) return result;
    HostStream* stream = hold.stream.get();

    BmpHeaderInfo header;
    StreamHeaderSource source(stream);
    ReadStatus status = ParseHeaders(source, &header);
    if (!status.ok()) return ResultCodeOf(status);

    int32_t kind = kPixelRGB;
    status = Negotiate(receptor, OfferFor(header), &kind);
    if (!status.ok()) return ResultCodeOf(status);

    PixelImageInfo info;
    FillImageInfo(header, kind, &info);
    result = receptor->ops->BeginImage(receptor, &info);
    if (result != kVekOk) return result;

    StoredPixels stored{header.bitsPerPixel, header.redMask, header.greenMask, header.blueMask, header.alphaMask};
    RowDelivery delivery(receptor, info, stored, header.rowOrder);
    bool rle = header.compression == kCompressionRle8 || header.compression == kCompressionRle4;
    result = rle ? DeliverRleRows(stream, header, kind, delivery) : DeliverStoredRows(stream, header, delivery);
    if (result != kVekOk) return result;
    // Nothing reports success before every row is delivered.
    if (!delivery.complete()) return kErrGeneric;
    return receptor->ops->EndImage(receptor);
}

}  // namespace bmp
