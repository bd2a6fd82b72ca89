/* The Wuffs release built for its BMP decoder alone, and the decode the
   benchmark times: a fresh decoder state each time (as a new image needs),
   the decoder's own memory and the destination reused between runs. Built
   without the release, there is no peer to make. */
#include "bench/wuffs_peer.h"

#ifndef BMP_WUFFS_RELEASE

/* Null tells the caller that there is no peer to time. The other functions of this branch exist so
   that the benchmark links unchanged. */
WuffsPeer* WuffsPeerNew(void) { return 0; }
void WuffsPeerFree(WuffsPeer* peer) { (void)peer; }
size_t WuffsPeerBufferBytes(enum WuffsOutput output, uint32_t width, uint32_t height) {
    (void)output;
    (void)width;
    (void)height;
    return 0;
}
/* Fails as a real decode would, with 0 and a message, but leaves *width and *height unwritten. */
int WuffsPeerDecode(WuffsPeer* peer, const uint8_t* file, size_t size, enum WuffsOutput output, uint8_t* pixels,
                    size_t pixelBytes, uint32_t* width, uint32_t* height, const char** error) {
    (void)peer, (void)file, (void)size, (void)output, (void)pixels, (void)pixelBytes, (void)width, (void)height;
    *error = "built without Wuffs";
    return 0;
}

#else

#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__BMP
#include "wuffs-v0.4.c"

#include <stdlib.h>

/* The decoder is allocated once per peer and set up anew by every WuffsPeerDecode, so allocation
   stays out of the decode call. */
struct WuffsPeer {
    wuffs_bmp__decoder* decoder;
};

WuffsPeer* WuffsPeerNew(void) {
    WuffsPeer* peer = (WuffsPeer*)calloc(1, sizeof *peer);
    if (peer == NULL) return NULL;
    peer->decoder = wuffs_bmp__decoder__alloc();
    /* A peer without a decoder is never handed out, so the other functions use peer->decoder
       without testing it. */
    if (peer->decoder == NULL) {
        free(peer);
        return NULL;
    }
    return peer;
}

void WuffsPeerFree(WuffsPeer* peer) {
    if (peer == NULL) return;
    free(peer->decoder);
    free(peer);
}

/* Must agree with BytesPerPixel on each output: this format decides how Wuffs lays out the pixels,
   that one how large the buffer has to be. */
static uint32_t FormatOf(enum WuffsOutput output) {
    switch (output) {
        case kWuffsRgba:
            return WUFFS_BASE__PIXEL_FORMAT__RGBA_NONPREMUL;
        case kWuffsIndices:
            return WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY;
        default:
            return WUFFS_BASE__PIXEL_FORMAT__RGB;
    }
}

static size_t BytesPerPixel(enum WuffsOutput output) {
    return output == kWuffsRgba ? 4 : output == kWuffsIndices ? 1 : 3;
}

/* For 640 x 480, RGB needs 921600 bytes, RGBA 1228800, and indices 1024 + 307200 = 308224. The
   cast comes first so that the product is formed in size_t and not in 32 bits. */
size_t WuffsPeerBufferBytes(enum WuffsOutput output, uint32_t width, uint32_t height) {
    const size_t palette = output == kWuffsIndices ? WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH : 0;
    return palette + (size_t)width * height * BytesPerPixel(output);
}

int WuffsPeerDecode(WuffsPeer* peer, const uint8_t* file, size_t size, enum WuffsOutput output, uint8_t* pixels,
                    size_t pixelBytes, uint32_t* width, uint32_t* height, const char** error) {
    *error = NULL;
    /* The decoder still holds the state of the previous image, so it is initialised before each
       one. Flags of 0 make no promise that its memory is already zero, so Wuffs clears it here. */
    wuffs_base__status status =
        wuffs_bmp__decoder__initialize(peer->decoder, sizeof__wuffs_bmp__decoder(), WUFFS_VERSION, 0);
    if (!wuffs_base__status__is_ok(&status)) {
        *error = wuffs_base__status__message(&status);
        return 0;
    }
    /* The cast only fits the wrapper's parameter type; the decoder reads from this buffer. `true`
       marks it as the whole input, with nothing to follow. */
    wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader((uint8_t*)file, size, true);
    wuffs_base__image_config config;
    /* Reads the headers and leaves `source` behind them; decode_frame below carries on from there,
       so the two calls must keep this order and share the buffer. */
    status = wuffs_bmp__decoder__decode_image_config(peer->decoder, &config, &source);
    if (!wuffs_base__status__is_ok(&status)) {
        *error = wuffs_base__status__message(&status);
        return 0;
    }
    *width = wuffs_base__pixel_config__width(&config.pixcfg);
    *height = wuffs_base__pixel_config__height(&config.pixcfg);
    /* The size is stored before this test, so a caller that gets this error can work out the bytes
       needed. A larger buffer than needed is accepted. */
    if (WuffsPeerBufferBytes(output, *width, *height) > pixelBytes) {
        *error = "destination too small";
        return 0;
    }
    wuffs_base__pixel_config destination;
    wuffs_base__pixel_config__set(&destination, FormatOf(output), 0, *width, *height);
    wuffs_base__pixel_buffer buffer;
    /* Binds the caller's memory without copying; for indices the palette takes the front of it. */
    status = wuffs_base__pixel_buffer__set_from_slice(&buffer, &destination,
                                                      wuffs_base__make_slice_u8(pixels, pixelBytes));
    if (!wuffs_base__status__is_ok(&status)) {
        *error = wuffs_base__status__message(&status);
        return 0;
    }
    /* The BMP decoder needs no work buffer. */
    status = wuffs_bmp__decoder__decode_frame(peer->decoder, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                              wuffs_base__empty_slice_u8(), NULL);
    if (!wuffs_base__status__is_ok(&status)) {
        *error = wuffs_base__status__message(&status);
        return 0;
    }
    return 1;
}

#endif
