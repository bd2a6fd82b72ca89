// The five output depths as data: one row per OutputDepth with every fact
// the writer, its export options and its dialog need of it.
#pragma once

#include "host/codec_interfaces.h"

namespace bmp {

struct DepthRow {
    int32_t depth;          // OutputDepth
    uint16_t bitsPerPixel;  // stored
    uint32_t compression;   // kCompressionNone or kCompressionRle8
    bool palette;           // a 256-entry palette follows the information header
    int32_t wantedKind;     // the kind negotiation takes wherever it is offered; -1 for none (RGB then)
    bool needsBottomUp;     // rows must arrive in the stored order, bottom row first
    bool alphaOption;       // the alpha bit-fields export option applies
    int32_t propertyBits;   // "PixelFormat_BitsPerPixel"
    int32_t propertyCompression;  // "PixelFormat_Compression"
    int32_t dialogRadio;    // the options dialog's radio button
};

// The row of `depth`; a value outside kDepth8..kDepth32Alpha is written as
// kDepth24 and gets its row.
const DepthRow& DepthFacts(int32_t depth);

// Every row, in OutputDepth order.
const DepthRow* DepthRowsBegin();
const DepthRow* DepthRowsEnd();

// The export options of an instance, as the writer and its dialog use them.
struct ExportOptions {
    int32_t depth = kDepth24;
    bool alphaBitFields = false;  // 32-bit output with a 124-byte header and bit-field masks, alpha included
};

// Properties to depth: a row whose bits and compression both match; else,
// of several rows with these bits, the compressed one (8 bits with any
// compression but 0 is RLE8); else the one row with these bits; else kDepth24.
int32_t DepthFromProperties(int32_t bitsPerPixel, int32_t compression);

}  // namespace bmp
