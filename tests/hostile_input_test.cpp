// Hostile input: every row is a file that a careless reader would crash,
// hang, overrun or allocate hugely on. Each must be refused with a clear
// result code or decoded within bounds, with every host object released; the
// receptor checks the protocol on the way. Run under ASan and UBSan too.
#include "refhost/read_bmp.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/embedded_files.h"
#include "tests/support/module_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// On Linux without sanitizers the module's allocations come through this
// program's operator new, so a test can see the largest one a read makes.
// (The Windows module has a runtime of its own; sanitizers bring their own
// operator new.)
#if defined(__SANITIZE_ADDRESS__)
#define BMP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested rather than joined with && because a compiler without __has_feature could not parse the
// call, even after a false defined() test.
#define BMP_SANITIZED 1
#endif
#endif
#if !defined(_WIN32) && !defined(BMP_SANITIZED)
// Where this stays undefined, the later #if reads the name as 0, so neither the operators nor the
// allocation test's body is compiled.
#define BMP_WATCH_ALLOCATIONS 1
#endif

#if BMP_WATCH_ALLOCATIONS
namespace {
// Largest size asked of operator new since the last reset. Atomic because any thread may allocate,
// and constant-initialized, so it is ready for allocations made before main.
std::atomic<size_t> largestAllocation{0};
}
// Replaces the allocator for the whole program. The standard array and nothrow forms forward to
// this one, so they are counted too.
void* operator new(size_t size) {
    size_t seen = largestAllocation.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
    // this size is stored or another thread has stored one at least as large.
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, which would look like exhaustion here. Operator new must return a
    // real pointer even for size 0, so one byte is asked for.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
// Must be replaced along with operator new: the blocks come from malloc, so they have to go back
// through free.
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
#endif

using fixtures::BmpFields;
using fixtures::Bytes;

namespace {

constexpr VekResult kDecodes = kVekOk;
// A receptor that takes an image of any size: the module alone must keep
// its work and memory within bounds.
constexpr uint64_t kAnySize = UINT64_MAX;

// One row of the table: the bytes to read and the result they must give. A want of -1 stands for
// success or any result that CleanFailure accepts.
struct Case {
    std::string name;
    Bytes file;
    VekResult want;
    uint64_t maxPixels = kAnySize;  // the receptor's limit
};

// All entries share one colour, since the table's cases check only result codes and row counts.
// The last test, which looks at pixels, writes its own colours over these.
std::vector<fixtures::Rgb> Palette(uint32_t entries) { return std::vector<fixtures::Rgb>(entries, {9, 8, 7}); }

// Sizes the pixel bytes from the arguments, so the file is consistent: 4 by 3 gives 12 bytes a row
// and 36 in all. A negative height would turn into an enormous size_t here, so cases that need
// one, or a header that lies, set it afterwards through With.
BmpFields Rgb24(int32_t width = 4, int32_t height = 3) {
    BmpFields bmpFields;
    bmpFields.width = width;
    bmpFields.height = height;
    bmpFields.pixels.assign(static_cast<size_t>(fixtures::StoredRowBytes(width, 24)) * static_cast<size_t>(height), 0x42);
    return bmpFields;
}

// Five one-byte pixels are stored as 8 bytes, so two rows make the 16 bytes assigned below.
// colorsUsed is left alone even for a short palette; callers set it when the header should state
// the count.
BmpFields Indexed8(uint32_t entries = 256) {
    BmpFields bmpFields;
    bmpFields.width = 5;
    bmpFields.height = 2;
    bmpFields.bitsPerPixel = 8;
    bmpFields.palette = Palette(entries);
    bmpFields.pixels.assign(16, 0xF0);  // indices beyond a short palette read black slots
    return bmpFields;
}

// An RLE8 stream of `rows` rows of one pixel each.
Bytes OnePixelRows(uint32_t rows) {
    // Each row takes four bytes: a run of one pixel, then the end-of-line code 0, 0. The final 0,
    // 1 ends the bitmap. Indices go from 1 to 255 and round again, never 0, so in RLE8 a written
    // pixel differs from an unwritten one.
    Bytes stream;
    for (uint32_t y = 0; y < rows; ++y) stream.insert(stream.end(), {1, static_cast<uint8_t>(1 + y % 255), 0, 0});
    stream.insert(stream.end(), {0, 1});
    return stream;
}

// The stream is stored as given, with no check against width or height, so a case can make the
// codes and the header disagree. Compression is 1 for 8 bits and 2 for anything else, which the
// callers use for 4 bits.
BmpFields Rle(uint16_t bits, int32_t width, int32_t height, Bytes stream) {
    BmpFields bmpFields;
    bmpFields.width = width;
    bmpFields.height = height;
    bmpFields.bitsPerPixel = bits;
    bmpFields.compression = bits == 8 ? 1 : 2;
    bmpFields.palette = Palette(bits == 8 ? 256 : 16);
    bmpFields.pixels = std::move(stream);
    return bmpFields;
}

// A 3 by 2 image with bit fields. The pixel bytes from Rgb24 are replaced because the depth
// changes the row size: 8 bytes a row at 16 bits, 12 at 32. These masks follow the header; masks
// held inside a larger header go in headerMasks.
BmpFields Fields(uint16_t bits, std::vector<uint32_t> masks) {
    BmpFields bmpFields = Rgb24(3, 2);
    bmpFields.bitsPerPixel = bits;
    bmpFields.compression = 3;
    bmpFields.masks = std::move(masks);
    bmpFields.pixels.assign(2 * static_cast<size_t>(fixtures::StoredRowBytes(3, bits)), 0xB7);
    return bmpFields;
}

// Takes the fields by value, so a shared base such as v5 is left as it was. The change runs after
// the pixel bytes were sized, which lets a header claim more than the file holds.
template <class Change>
BmpFields With(BmpFields bmpFields, Change change) {
    change(bmpFields);
    return bmpFields;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Adds a row with no host pixel limit. Rows that need raw bytes or a limit of their own are
    // pushed onto cases directly.
    auto add = [&](std::string name, const BmpFields& bmpFields, VekResult want) {
        cases.push_back({std::move(name), fixtures::BuildBmp(bmpFields), want});
    };

    // A file cut at every byte of its headers, masks and palette, and in
    // its rows: every field of every header size cut short.
    const BmpFields v5 = With(Indexed8(16), [](BmpFields& s) {
        s.headerSize = 124;
        s.colorsUsed = 16;
        s.colorSpace = 0x4C494E4B;  // 'LINK': a profile named by a path, past the pixels
        // Counted from the start of the information header: 124 bytes of header, 16 palette
        // entries of 4 bytes and 16 pixel bytes, so it points just past the pixels.
        s.profileOffset = 124 + 64 + 16;
        s.profileSize = 12;
    });
    const BmpFields v3 = With(Fields(32, {}), [](BmpFields& s) {
        s.headerSize = 56;
        s.headerMasks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};
    });
    // A 52-byte header holds only the three colour masks, so with compression 6 the alpha mask
    // 0x8000 has to follow the header.
    const BmpFields v2Alpha = With(Fields(16, {0x8000}), [](BmpFields& s) {
        s.headerSize = 52;
        s.compression = 6;
        s.headerMasks = {0x7C00, 0x03E0, 0x001F};
    });
    // Here all four masks come after the header, which has no room for them.
    const BmpFields alpha40 = With(Fields(16, {0x0F00, 0x00F0, 0x000F, 0xF000}), [](BmpFields& s) { s.compression = 6; });
    const BmpFields os2 = With(Indexed8(16), [](BmpFields& s) {
        s.headerSize = 64;
        s.colorsUsed = 16;
    });
    const BmpFields os2Short = With(Indexed8(256), [](BmpFields& s) { s.headerSize = 16; });
    // The uncut files must decode, or the refusals of their cut versions below would prove
    // nothing.
    for (const BmpFields& bmpFields : {v5, v3, v2Alpha, alpha40, os2, os2Short})
        add("whole, header size " + std::to_string(bmpFields.headerSize), bmpFields, kDecodes);
    for (const BmpFields& bmpFields : {Indexed8(16), With(Indexed8(), [](BmpFields& s) { s.headerSize = 12; }), Rgb24(), v5, v3,
                                v2Alpha, alpha40, os2, os2Short}) {
        Bytes file = fixtures::BuildBmp(bmpFields);
        // Only the padding of the last row may be missing.
        const size_t pixelBytes = (size_t{bmpFields.bitsPerPixel} * static_cast<size_t>(bmpFields.width) + 7) / 8;
        // The first length at which every pixel is present. Indexed8 rows have 5 pixel bytes in 8
        // stored ones, so its last 3 bytes may go missing; Rgb24 rows of 12 bytes have no padding,
        // so any cut is refused.
        const size_t pixelEnd = file.size() - (fixtures::StoredRowBytes(bmpFields.width, bmpFields.bitsPerPixel) - pixelBytes);
        // Starts from an empty file and stops one byte short of the whole.
        for (size_t cut = 0; cut < file.size(); ++cut)
            cases.push_back({"cut at " + std::to_string(cut) + " of " + std::to_string(file.size()),
                             Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)),
                             cut >= pixelEnd ? kDecodes : kErrGeneric});
    }

    add("width 1", Rgb24(1, 2), kDecodes);
    add("width 0 with rows", Rgb24(0, 2), kErrGeneric);
    add("width 0 and height 0", Rgb24(0, 0), kDecodes);
    // The header asks for a row of 196608 bytes while the file holds 4.
    add("width 65535 in a tiny file", With(Rgb24(1, 1), [](BmpFields& s) { s.width = 65535; }), kErrGeneric);
    add("width -1", With(Rgb24(), [](BmpFields& s) { s.width = -1; }), kErrGeneric);
    add("width 2^31-1", With(Rgb24(), [](BmpFields& s) { s.width = INT32_MAX; }), kErrGeneric);
    add("height 0", Rgb24(4, 0), kDecodes);
    // A negative height means rows stored top-down, so this is one valid row. A negative width has
    // no such meaning and is refused above.
    add("height -1", With(Rgb24(4, 1), [](BmpFields& s) { s.height = -1; }), kDecodes);
    // This height has no positive counterpart in 32 bits, so a reader that simply negates it
    // overflows.
    add("height -2^31", With(Rgb24(), [](BmpFields& s) { s.height = INT32_MIN; }), kErrGeneric);
    add("the largest image taken, in a tiny file",
        With(Rgb24(1, 1), [](BmpFields& s) {
            s.width = 1 << 24;
            s.height = 1 << 24;
            s.bitsPerPixel = 32;
        }),
        kErrGeneric);
    add("a huge 1-bit image in a tiny file", With(Rgb24(1, 1), [](BmpFields& s) {
            s.width = 1 << 24;
            s.height = -(1 << 24);
            s.bitsPerPixel = 1;
            s.palette = Palette(2);
        }),
        kErrGeneric);

    // The OS/2 header has no bit fields: its 3 and 4 are Huffman and RLE24.
    for (uint32_t headerSize : {40u, 124u, 64u})
        for (uint16_t bits : {1, 2, 4, 8, 16, 24, 32})
            for (uint32_t compression : {1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
                bool bitFields = headerSize != 64 && (compression == 3 || compression == 6);
                // The pairs in which compression and depth agree are skipped, because their
                // outcome would depend on the data. The pairs left over must be refused whatever
                // follows the header.
                bool fits = (compression == 1 && bits == 8) || (compression == 2 && bits == 4) ||
                            (bitFields && (bits == 16 || bits == 32));
                if (fits) continue;
                add("header size " + std::to_string(headerSize) + ", bits " + std::to_string(bits) +
                        " with compression " + std::to_string(compression),
                    With(Rgb24(), [=](BmpFields& s) {
                        s.headerSize = headerSize;
                        s.bitsPerPixel = bits;
                        s.compression = compression;
                    }),
                    kErrGeneric);
            }
    for (uint16_t bits : {0, 3, 5, 7, 9, 15, 17, 31, 33, 64, 0xFFFF})
        add("bits " + std::to_string(bits), With(Rgb24(), [=](BmpFields& s) { s.bitsPerPixel = bits; }), kErrGeneric);

    add("colours used 0", Indexed8(), kDecodes);
    add("colours used 1", With(Indexed8(1), [](BmpFields& s) { s.colorsUsed = 1; }), kDecodes);
    add("colours used 257", With(Indexed8(257), [](BmpFields& s) { s.colorsUsed = 257; }), kDecodes);
    // At 4 bytes an entry this palette's size does not fit 32 bits: the product wraps to
    // 0xFFFFFFFC.
    add("colours used 0xFFFFFFFF", With(Indexed8(), [](BmpFields& s) { s.colorsUsed = 0xFFFFFFFF; }), kErrGeneric);
    add("24 bits, colours used 0xFFFFFFFF", With(Rgb24(), [](BmpFields& s) { s.colorsUsed = 0xFFFFFFFF; }), kErrGeneric);
    add("colours important 0xFFFFFFFF", With(Indexed8(), [](BmpFields& s) { s.colorsImportant = 0xFFFFFFFF; }),
        kDecodes);

    for (uint16_t bits : {16, 32}) {
        std::string depth = std::to_string(bits) + "-bit ";
        // A search for the lowest set bit of a mask never ends on zero unless the reader guards
        // against it.
        add(depth + "zero masks", Fields(bits, {0, 0, 0}), kDecodes);
        add(depth + "overlapping masks", Fields(bits, {0xFFFF, 0x0FF0, 0x00FF}), kDecodes);
        add(depth + "non-contiguous masks", Fields(bits, {0xA5A5, 0x5A5A, 0x0F0F}), kDecodes);
        // A mask 32 bits wide breaks scaling code that shifts a 32-bit value by the mask's width.
        add(depth + "all-ones masks", Fields(bits, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}), kDecodes);
        // At 16 bits the first and third masks lie wholly above the pixel and the second partly;
        // at 32 bits all three fit.
        add(depth + "masks wider than the pixel", Fields(bits, {0xFFFF0000, 0x0001FFFF, 0x80000000}), kDecodes);
        // Three masks need 12 bytes. After the cut, 4 bytes follow the header at 16 bits and 12 at
        // 32 bits, so either the masks or the rows cannot be there.
        add(depth + "masks missing", With(Fields(bits, {}), [](BmpFields& s) { s.pixels.resize(s.pixels.size() - 12); }),
            kErrGeneric);
        // Alpha masks: overlapping the colours, wholly overlapping, beyond
        // the pixel, non-contiguous, held in the header or after it.
        add(depth + "alpha over red, after the header", With(Fields(bits, {0x7C00, 0x03E0, 0x001F, 0x7C00}), [](BmpFields& s) {
                s.compression = 6;
            }),
            kDecodes);
        add(depth + "alpha masks missing", With(Fields(bits, {}), [](BmpFields& s) {
                s.compression = 6;
                s.pixels.resize(s.pixels.size() - 16);
            }),
            kErrGeneric);
        // The header supplies the colour masks, but compression 6 still calls for an alpha mask
        // after it, and with the pixels cleared the file ends there.
        add(depth + "52 bytes, alpha mask missing", With(Fields(bits, {}), [](BmpFields& s) {
                s.headerSize = 52;
                s.compression = 6;
                s.headerMasks = {0xF800, 0x07E0, 0x001F};
                s.pixels.clear();
            }),
            kErrGeneric);
        // Headers of 56 bytes and more hold all four masks, so nothing is placed between header
        // and pixels. Five sets, three sizes and three compressions make 45 rows for each depth.
        for (const std::vector<uint32_t>& held :
             {std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0xFFFF, 0x0FF0, 0x00FF, 0xFFFF},
              {0, 0, 0, 0}, {0x7C00, 0x03E0, 0x001F, 0xFFFF0000}, {0xA5A5, 0x5A5A, 0x0F0F, 0xF0F0}})
            for (uint32_t headerSize : {56u, 108u, 124u})
                for (uint32_t compression : {0u, 3u, 6u})
                    add(depth + "held masks, header size " + std::to_string(headerSize) + ", compression " +
                            std::to_string(compression),
                        With(Fields(bits, {}), [&](BmpFields& s) {
                            s.headerSize = headerSize;
                            s.compression = compression;
                            s.headerMasks = held;
                        }),
                        kDecodes);
    }

    // A colour profile is never read, whatever its offset and size say.
    struct Profile {
        const char* name;
        // The offset counts from the information header at byte 14 of the file. In 32 bits,
        // 0xFFFFFFF2 plus 14 wraps to 0, and 200 plus 0xFFFFFFFF wraps to 199. Offset 124 with
        // size 36 covers exactly the pixel bytes.
        uint32_t offset, size;
    };
    for (const Profile& profile : {Profile{"past the end", 0x7FFFFFF0, 0x100}, Profile{"all ones", 0xFFFFFFFF, 0xFFFFFFFF},
                                   Profile{"inside the file header", 0xFFFFFFF2, 14},
                                   Profile{"inside the information header", 0, 124},
                                   Profile{"over the pixels", 124, 36}, Profile{"offset plus size overflowing", 200, 0xFFFFFFFF},
                                   Profile{"size 0", 124, 0}})
        for (uint32_t colorSpace : {0x4D424544u, 0x4C494E4Bu})  // 'MBED', 'LINK'
            add(std::string("profile ") + profile.name + ", colour space " + std::to_string(colorSpace),
                With(Rgb24(), [&](BmpFields& s) {
                    s.headerSize = 124;
                    s.colorSpace = colorSpace;
                    s.profileOffset = profile.offset;
                    s.profileSize = profile.size;
                }),
                kDecodes);

    // Two pixels, then a move of 1 right and 9 rows on in an image of 3 rows; the run of 5 that
    // follows has no row to land in.
    add("RLE8 move past the image end", Rle(8, 4, 3, {2, 1, 0, 2, 1, 9, 5, 5, 0, 1}), kDecodes);
    add("RLE8 move past the row end", Rle(8, 4, 2, {0, 2, 250, 0, 3, 3, 0, 0, 0, 1}), kDecodes);
    add("RLE8 run longer than the row", Rle(8, 3, 2, {255, 1, 255, 2, 0, 0, 0, 1}), kDecodes);
    // The literal promises 255 bytes and the stream ends at once, so this is refused for missing
    // data, unlike the overlong runs above.
    add("RLE8 literal longer than the row", Rle(8, 2, 1, Bytes{0, 255}), kErrGeneric);
    // Three pixels fill two bytes and need no pad. Five fill three bytes, so a zero pad byte
    // follows 0x80 before the end-of-bitmap code.
    add("RLE4 odd literal runs with their pad", Rle(4, 9, 2, {0, 3, 0x12, 0x30, 0, 5, 0x45, 0x67, 0x80, 0, 0, 1}),
        kDecodes);
    add("RLE4 run of length 1", Rle(4, 3, 1, {1, 0xF0, 0, 1}), kDecodes);
    add("RLE4 run longer than the row", Rle(4, 3, 1, {200, 0xAB, 0, 1}), kDecodes);
    add("RLE8 without end-of-bitmap, all rows there", Rle(8, 2, 2, {2, 1, 0, 0, 2, 2, 0, 0}), kDecodes);
    // The second row has no end-of-line code either; being full is enough for it to count.
    add("RLE4 without end-of-bitmap, all rows there", Rle(4, 2, 2, {2, 0x11, 0, 0, 2, 0x22}), kDecodes);
    // A stream that stops between codes with rows still due gives kErrEndOfData. One that stops
    // inside a code or literal, as in the cases below, gives kErrGeneric.
    add("RLE8 without end-of-bitmap, rows missing", Rle(8, 2, 3, {2, 1, 0, 0}), kErrEndOfData);
    add("RLE4 without end-of-bitmap, rows missing", Rle(4, 2, 3, {2, 0x11, 0, 0}), kErrEndOfData);
    add("RLE8 cut inside a code", Rle(8, 2, 1, {2}), kErrGeneric);
    add("RLE4 cut inside a literal", Rle(4, 8, 1, {0, 7, 0x12}), kErrGeneric);
    add("RLE8 end of line and end of bitmap after the last row", Rle(8, 1, 1, {1, 5, 0, 0, 0, 1}), kDecodes);
    add("RLE4 end of bitmap after the last row", Rle(4, 1, 1, {1, 0x50, 0, 1}), kDecodes);
    add("RLE8 huge image, early end of bitmap", Rle(8, 65535, 65535, {0, 1}), kDecodes);
    // A tiny file whose rows are nearly all made up by the decoder.
    add("RLE8 of width 1 and a million rows, early end of bitmap", Rle(8, 1, 1 << 20, {0, 1}), kDecodes);
    // A run of four alternating 1 and 2, an end of line, a move one to the right, then two pixels.
    // The height is negated last, as Rle passes it on unchanged.
    add("RLE4 top-down", With(Rle(4, 4, 2, {4, 0x12, 0, 0, 0, 2, 1, 0, 2, 0x34, 0, 1}), [](BmpFields& s) { s.height = -2; }),
        kDecodes);
    add("RLE8 with an empty stream", Rle(8, 4, 4, {}), kErrEndOfData);
    // A hundred 0, 0 codes, one for each row, and no end-of-bitmap code: rows without a single
    // pixel still count as present.
    add("RLE8 only ends of line", Rle(8, 4, 100, Bytes(100 * 2, 0)), kDecodes);
    // Rows of the widest width taken: each costs the module what its codes
    // write, not its width.
    add("RLE8 of 2000 one-pixel rows of width 2^24", Rle(8, 1 << 24, 2000, OnePixelRows(2000)), kDecodes);
    add("RLE4 of 200 one-pixel rows of width 2^24",
        With(Rle(4, 1 << 24, 200, OnePixelRows(200)), [](BmpFields& s) { s.palette = Palette(16); }), kDecodes);
    // 2^48 pixels in 1080 bytes: the host's limit refuses it at BeginImage.
    cases.push_back({"RLE8 of 2^24 x 2^24, early end of bitmap, under a host's pixel limit",
                     fixtures::BuildBmp(Rle(8, 1 << 24, 1 << 24, {0, 1})), kErrOutOfMemory,
                     refhost::ReceptorPlan::kDefaultMaxPixels});

    // Every header size up to past the largest: the core header, the OS/2
    // sizes from 16 to 64 (40, 52 and 56 are the Windows ones), 108 and 124.
    for (uint32_t size = 0; size <= 130; ++size) {
        // Unlisted sizes between 16 and 64, such as 41, are read as well; from 65 up only 108 and
        // 124 are.
        bool read = size == 12 || (size >= 16 && size <= 64) || size == 108 || size == 124;
        add("header size " + std::to_string(size), With(Rgb24(), [=](BmpFields& s) { s.headerSize = size; }),
            read ? kDecodes : kErrGeneric);
    }
    add("header size 2^32-1", With(Rgb24(), [](BmpFields& s) { s.headerSize = 0xFFFFFFFF; }), kErrGeneric);

    add("pixel offset inside the headers", With(Indexed8(), [](BmpFields& s) { s.pixelOffset = 20; }), kDecodes);
    add("pixel offset inside the palette", With(Indexed8(), [](BmpFields& s) { s.pixelOffset = 100; }), kDecodes);
    // No bytes exist at this offset, yet the image must decode, so the rows have to be found
    // without it.
    add("pixel offset past the end", With(Indexed8(), [](BmpFields& s) { s.pixelOffset = 0x7FFFFFF0; }), kDecodes);
    add("pixel offset 0xFFFFFFFF", With(Indexed8(), [](BmpFields& s) { s.pixelOffset = 0xFFFFFFFF; }), kDecodes);
    // The file is 54 + 1024 + 16 = 1094 bytes long, so offset 1093 is inside it and past the
    // palette. It is therefore believed, and leaves one byte for two rows.
    add("pixel offset at the last byte", With(Indexed8(), [](BmpFields& s) {
            s.pixelOffset = 54 + 1024 + 15;
        }),
        kErrGeneric);
    add("lying image size and file size", With(Rgb24(), [](BmpFields& s) {
            s.imageSize = 0xFFFFFFFF;
            s.fileSize = 3;
        }),
        kDecodes);
    // This header has no colour count, so only the pixel offset tells that 252 entries are stored.
    // Reading 256 entries of 3 bytes would swallow 12 of the 16 pixel bytes.
    add("core header, short palette by its offset", With(Indexed8(252), [](BmpFields& s) { s.headerSize = 12; }),
        kDecodes);
    add("OS/2 16 bytes, short palette by its offset", With(Indexed8(252), [](BmpFields& s) { s.headerSize = 16; }),
        kDecodes);
    // Offset 20 falls before the header's end at byte 30 and cannot bound the palette. A full
    // palette then takes 4 more entries of 4 bytes, which are exactly the 16 pixel bytes.
    add("OS/2 16 bytes, offset inside the header: a full palette, no rows left",
        With(Indexed8(252), [](BmpFields& s) {
            s.headerSize = 16;
            s.pixelOffset = 20;
        }),
        kErrGeneric);
    // Where other readers agree: a colour table the pixel-data offset leaves
    // no room for (above 8 bits it is passed over, a palette keeps the
    // entries that fit), and embedded images named as such.
    for (uint16_t bits : {16, 24, 32})
        add(std::to_string(bits) + " bits, colours used 2, the offset at the end of the header",
            With(Rgb24(), [=](BmpFields& s) {
                s.bitsPerPixel = bits;
                s.pixels.assign(3 * fixtures::StoredRowBytes(4, bits), 0x42);
                // No colour table is stored. A reader that skipped 8 bytes for one would come up 8
                // bytes short in the last row.
                s.colorsUsed = 2;
            }),
            kDecodes);
    add("8 bits, colours used 256, room for 16", With(Indexed8(16), [](BmpFields& s) { s.colorsUsed = 256; }),
        kDecodes);
    add("8 bits, 256 implied, room for 16", Indexed8(16), kDecodes);
    for (uint32_t compression : {4u, 5u})
        add("an embedded image of 0 bits, compression " + std::to_string(compression),
            With(Rgb24(), [=](BmpFields& s) {
                s.bitsPerPixel = 0;
                s.compression = compression;
            }),
            kErrGeneric);
    add("16-bit bit fields, masks missing, the offset at the end of the header",
        With(Fields(16, {}), [](BmpFields& s) { s.pixelOffset = 54; }), kErrGeneric);
    // Five pixels of 2 bits fit a 4-byte row, so the two rows use 8 of the 16 pixel bytes and the
    // rest is left over.
    add("core header, 2 bits", With(Indexed8(4), [](BmpFields& s) {
            s.headerSize = 12;
            s.bitsPerPixel = 2;
        }),
        kDecodes);

    // The fuzz seeds are whole files of every kind read.
    for (const fixtures::NamedFile& seed : fixtures::SmallFixtures())
        cases.push_back({"seed " + seed.name, seed.bytes, kDecodes});
    // As a host with the usual limit reads them.
    for (const EmbeddedFile& crasher : CrasherFiles())
        cases.push_back({"crasher " + crasher.name, crasher.bytes, -1 /* any clean result */,
                         refhost::ReceptorPlan::kDefaultMaxPixels});
    return cases;
}

// The codes that count as an orderly refusal. Any other code fails the check for a row whose want
// is -1.
bool CleanFailure(VekResult result) {
    return result == kErrGeneric || result == kErrEndOfData || result == kErrOutOfMemory;
}

}  // namespace

TEST_CASE("hostile input is refused cleanly or decoded within bounds") {
    const std::vector<Case> cases = Cases();
    for (const Case& c : cases) {
        // Each file is read twice with different preferences, as the pixel kind asked for can
        // change the path the rows take.
        for (int32_t kind : {-1, static_cast<int32_t>(kPixelRGB)}) {
            CAPTURE(c.name);
            CAPTURE(kind);
            testing::HostSession session;
            refhost::ReceptorPlan plan;
            plan.preferKind = kind;
            // Some rows that decode are 65535 by 65535; kept as RGB, one would need about 12.9 GB.
            plan.keepPixels = false;
            plan.maxPixels = c.maxPixels;
            auto started = std::chrono::steady_clock::now();
            auto outcome = refhost::ReadBmp(session.env, refhost::MakeMemoryFile(c.file), plan);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            if (c.want == -1) {
                CHECK((outcome.result == kVekOk || CleanFailure(outcome.result)));
            } else {
                CHECK(outcome.result == c.want);
            }
            if (outcome.result == kVekOk) {
                // REQUIRE rather than CHECK, because the height is read through this optional
                // below.
                REQUIRE(outcome.receptor->announced().has_value());
                CHECK(outcome.receptor->ended());
                CHECK(outcome.receptor->rowsReceived() == outcome.receptor->announced()->height);
            } else {
                // A refused file must not leave the host believing that the image was completed.
                CHECK_FALSE(outcome.receptor->ended());
            }
            // Catches work that grows with the claimed size instead of the file's. An endless loop
            // would never get this far.
            CHECK_MESSAGE(seconds < 10.0, "took " << seconds << " s");
            testing::CheckBalanced(session.env);
        }
    }
}

TEST_CASE("a huge image in a tiny file ends without a large allocation") {
#if BMP_WATCH_ALLOCATIONS
    struct Row {
        int32_t width, height;
        uint16_t bits;
    };
    // One row would take 64 MiB in the first image and 2 MiB in the second, both over the bound
    // checked below. In the third a row is only 196608 bytes, but the whole image is about 12.9
    // GB.
    for (Row row : {Row{1 << 24, 1 << 24, 32}, Row{1 << 24, -(1 << 24), 1}, Row{65535, 65535, 24}}) {
        CAPTURE(row.width);
        CAPTURE(row.bits);
        BmpFields bmpFields = Rgb24(1, 1);
        bmpFields.width = row.width;
        bmpFields.height = row.height;
        bmpFields.bitsPerPixel = row.bits;
        if (row.bits == 1) bmpFields.palette = Palette(2);
        const Bytes file = fixtures::BuildBmp(bmpFields);
        testing::HostSession session;
        refhost::ReceptorPlan plan;
        plan.keepPixels = false;
        // With no host limit, a refusal has to come from the module's own look at how little data
        // there is.
        plan.maxPixels = kAnySize;
        // Reset just before the read, so that building the file and the session does not count.
        largestAllocation = 0;
        auto outcome = refhost::ReadBmp(session.env, refhost::MakeMemoryFile(file), plan);
        CHECK(outcome.result == kErrGeneric);
        CHECK_MESSAGE(largestAllocation.load() <= (size_t{1} << 20), "largest allocation " << largestAllocation.load());
        testing::CheckBalanced(session.env);
    }
#else
    MESSAGE("allocations are not watched in this build");
#endif
}

TEST_CASE("rows of 2^24 pixels cost the module by the codes that fill them, not by their width") {
    // 9 KB of RLE8: 2000 rows of one pixel each, as indices, RGB and RGBA.
    // Clearing each row whole took seconds; clearing what the codes wrote
    // takes milliseconds (the bound is generous, for emulators).
    BmpFields bmpFields = Rle(8, 1 << 24, 2000, OnePixelRows(2000));
    // The first two channels give the index away and the third is constant, so a pixel that was
    // left over or wrongly mapped shows up in the RGB and RGBA passes.
    for (uint32_t i = 0; i < 256; ++i)
        bmpFields.palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
    const Bytes file = fixtures::BuildBmp(bmpFields);
    for (int32_t kind : {static_cast<int32_t>(kPixelIndexed), static_cast<int32_t>(kPixelRGB),
                         static_cast<int32_t>(kPixelRGBA)}) {
        CAPTURE(kind);
        testing::HostSession session;
        refhost::ReceptorPlan plan;
        plan.preferKind = kind;
        plan.keepPixels = false;
        plan.maxPixels = kAnySize;
        // Stored row y (the bottom row first) has index 1 + y % 255 in its
        // first pixel and index 0 in the others; the first few are looked at.
        const size_t bytes = kind == kPixelIndexed ? 1 : kind == kPixelRGB ? 3 : 4;
        uint32_t wrongRows = 0;
        // Runs inside ReadBmp and captures by reference; kind, bytes and wrongRows all outlive
        // that call.
        plan.takeRow = [&](int32_t rowIndex, const uint8_t* pixels) {
            // Rows are numbered from the top but stored from the bottom. Row 1999 is stored first
            // and has index 1; row 0 is stored last, and 1999 % 255 = 214 gives index 215.
            const uint32_t index = 1 + static_cast<uint32_t>(1999 - rowIndex) % 255;
            // The seven pixels after the first must have gone back to index 0, which shows whether
            // anything written earlier was left in the row.
            for (uint32_t x = 0; x < 8; ++x) {
                const uint32_t want = x == 0 ? index : 0;
                const uint8_t* pixel = pixels + x * bytes;
                const bool right = kind == kPixelIndexed ? pixel[0] == want
                                                         : pixel[0] == want && pixel[1] == 255 - want && pixel[2] == 7 &&
                                                               (kind == kPixelRGB || pixel[3] == 255);
                if (!right) {
                    ++wrongRows;
                    // Counts a bad row once, however many of its pixels are wrong.
                    break;
                }
            }
            return true;
        };
        const auto started = std::chrono::steady_clock::now();
        const auto outcome = refhost::ReadBmp(session.env, refhost::MakeMemoryFile(file), plan);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        CHECK(outcome.result == kVekOk);
        CHECK(outcome.receptor->rowsReceived() == 2000);
        CHECK(wrongRows == 0);
        // Clearing whole RGB rows would touch 2000 times 48 MiB, roughly 100 GB, which does not
        // fit in this time.
        CHECK_MESSAGE(seconds < 2.0, "took " << seconds << " s");
        testing::CheckBalanced(session.env);
    }
}
