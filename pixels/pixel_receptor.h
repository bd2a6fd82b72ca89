/* The contract through which a whole image moves, row by row, from a producer
 * to a receptor: a negotiation of kind, size and row order, an announcement of
 * the image, then every row once in the agreed order and an end call. Used in
 * both directions: the reader produces into a host receptor, and the host's
 * pixel source produces into the writer's receptor. Plain C. */
#ifndef VEK_PIXEL_RECEPTOR_H
#define VEK_PIXEL_RECEPTOR_H

#include "../host/unknown.h"

/* What one delivered row holds (a 32-bit value). */
enum {
    kPixelRGB = 0,     /* 3 bytes a pixel: red, green, blue */
    kPixelRGBA = 1,    /* 4 bytes a pixel: red, green, blue, alpha */
    kPixelIndexed = 2  /* palette indices of componentBits bits, packed from the top bit, leftmost first */
};

/* Order of delivery; row index 0 is always the top row of the image. */
enum {
    kRowsTopDown = 0,  /* first row delivered is 0, then 1, 2, ... */
    kRowsBottomUp = 1  /* first row delivered is height - 1, then down to 0 */
};

/* One size offered in the negotiation: height first. */
typedef struct PixelSize {
    int32_t height;
    int32_t width;
} PixelSize;
VEK_STATIC_ASSERT(sizeof(PixelSize) == 8, "PixelSize is 8 bytes");

/* A palette colour: each component is an 8-bit value times 257; consumers
 * read the high byte. */
typedef struct PaletteEntry16 {
    uint16_t flags;
    uint16_t red;
    uint16_t green;
    uint16_t blue;
} PaletteEntry16;
VEK_STATIC_ASSERT(sizeof(PaletteEntry16) == 8, "PaletteEntry16 is 8 bytes");

enum { kPaletteSlots = 256 };

/* The pixel-format tail of PixelImageInfo, from pixelKind on. Row converters
 * and the RLE decoders are handed a pointer to this tail alone. */
typedef struct PixelFormatInfo {
    int32_t pixelKind;
    int16_t components;     /* 3 RGB, 4 RGBA, 1 indexed */
    int16_t componentBits;  /* 8, or the bits of an index (1, 2, 4, 8) */
    int32_t reserved;       /* zero when the module fills it; never read */
    int32_t importantCount; /* palette entries in use; 0 without a palette */
    int32_t entryCount;     /* palette entries filled from entry 0; 0 without a palette */
    PaletteEntry16 palette[kPaletteSlots];
} PixelFormatInfo;
VEK_STATIC_ASSERT(sizeof(PixelFormatInfo) == 2068, "PixelFormatInfo is 2068 bytes");

/* Passed to BeginImage; exchanged with the host, so the layout is fixed. */
typedef struct PixelImageInfo {
    int32_t height;
    int32_t width;
    int32_t yDpi;
    int32_t xDpi;
    /* Bytes of every row passed to PutRow:
     * ((componentBits * width + 7) / 8 * components + 3) rounded down to a multiple of 4. */
    int32_t pixelRowBytes;
    PixelFormatInfo format;
} PixelImageInfo;
VEK_STATIC_ASSERT(sizeof(PixelImageInfo) == 2088, "PixelImageInfo is 2088 bytes");
VEK_STATIC_ASSERT(offsetof(PixelImageInfo, format) == 20, "the format tail starts at byte 20");
VEK_STATIC_ASSERT(offsetof(PixelImageInfo, format) + offsetof(PixelFormatInfo, palette) == 40,
                  "the palette starts at byte 40");

struct IVekReceptorPixels;
typedef struct IVekReceptorPixelsOps {
    VEK_UNKNOWN_SLOTS(struct IVekReceptorPixels);
    VekResult(VEK_CALL *ReceptorReservedA)(struct IVekReceptorPixels *self, int32_t value);
    VekResult(VEK_CALL *ReceptorReservedB)(struct IVekReceptorPixels *self, int32_t value);
    /* The producer offers kinds (most wanted first), sizes and row orders; the
     * receptor leaves its choice in kinds[0], sizes[0] and orders[0]. */
    VekResult(VEK_CALL *NegotiateFormat)(struct IVekReceptorPixels *self, int32_t kindCount, int32_t *kinds,
                                         int32_t sizeCount, PixelSize *sizes, int32_t reserved, int32_t orderCount,
                                         int32_t *orders);
    VekResult(VEK_CALL *BeginImage)(struct IVekReceptorPixels *self, const PixelImageInfo *info);
    /* Every row once, in the agreed order; byteCount is the length of the row
     * buffer, and a receptor relies on no more than the row's pixels. */
    VekResult(VEK_CALL *PutRow)(struct IVekReceptorPixels *self, int32_t rowIndex, const uint8_t *pixels,
                                int32_t byteCount);
    /* After the last row, and never after a failure. */
    VekResult(VEK_CALL *EndImage)(struct IVekReceptorPixels *self);
} IVekReceptorPixelsOps;
VEK_UNKNOWN_SLOT_CHECKS(IVekReceptorPixelsOps);
VEK_SLOT(IVekReceptorPixelsOps, ReceptorReservedA, 3);
VEK_SLOT(IVekReceptorPixelsOps, ReceptorReservedB, 4);
VEK_SLOT(IVekReceptorPixelsOps, NegotiateFormat, 5);
VEK_SLOT(IVekReceptorPixelsOps, BeginImage, 6);
VEK_SLOT(IVekReceptorPixelsOps, PutRow, 7);
VEK_SLOT(IVekReceptorPixelsOps, EndImage, 8);

typedef struct IVekReceptorPixels {
    const IVekReceptorPixelsOps *ops;
} IVekReceptorPixels;

#endif
