/* Wuffs' BMP decoder, the fastest public one, as a peer of the read
   benchmark. A plain C interface, so that the benchmark never sees Wuffs'
   own headers; the decoder is built into the benchmark program alone. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the pixels are decoded to: 3 bytes a pixel (red, green, blue), 4
   (red, green, blue, alpha), or one palette index a byte. */
enum WuffsOutput { kWuffsRgb = 0, kWuffsRgba = 1, kWuffsIndices = 2 };

typedef struct WuffsPeer WuffsPeer;

/* Null when the program was built without Wuffs, or memory runs out. */
WuffsPeer* WuffsPeerNew(void);
void WuffsPeerFree(WuffsPeer* peer);

/* Bytes the destination needs for a width x height image: the rows, top row
   first, width * bytes a pixel each, and for indices 1024 palette bytes in
   front of them. */
size_t WuffsPeerBufferBytes(enum WuffsOutput output, uint32_t width, uint32_t height);

/* Decodes the BMP of `size` bytes at `file` into `pixels`, a buffer of
   WuffsPeerBufferBytes bytes for the image's size, which is stored in
   *width and *height. 1 on success, 0 on any failure (a message from Wuffs
   in *error). */
int WuffsPeerDecode(WuffsPeer* peer, const uint8_t* file, size_t size, enum WuffsOutput output, uint8_t* pixels,
                    size_t pixelBytes, uint32_t* width, uint32_t* height, const char** error);

#ifdef __cplusplus
}
#endif
