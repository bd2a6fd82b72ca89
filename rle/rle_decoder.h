// The RLE8 and RLE4 decoder: a resumable state machine fed with bytes in
// pieces of any size, which assembles each row and hands it on: as palette
// indices (packed as a stored row of the image's bit count), or, given the
// palette's colours, as RGB or RGBA bytes straight away (an encoded run
// becomes a fill of one colour, a literal run a lookup).
//
// Stream grammar, two bytes a code (counts and offsets unsigned):
//   n v      (n >= 1)  a run of n pixels: RLE8 index v; RLE4 the nibbles of v
//                      alternately, high first
//   0 0                end of line
//   0 1                end of bitmap
//   0 2 dx dy          move dx pixels right and dy rows on
//   0 n data (n >= 3)  n pixels given literally (RLE4: two a byte, high
//                      nibble first), padded to an even byte count
//
// Every end of line ends the current row, even one with nothing written in
// it. Pixels a run, a literal run or a move would place beyond the row are
// dropped; rows beyond the image end the decode. Every row is delivered
// exactly once: what the codes never reach stays index 0, and an end of
// bitmap delivers the rows still missing as they stand.
//
// The row is cleared once, when the state is made; after each delivery only
// the columns the codes wrote are cleared again, so that the work of a row
// follows the codes that fill it, never the width an image claims (a tiny
// stream may claim rows of 2^24 pixels). A blank row is the buffer as it
// stands. A stream that runs
// out at a code boundary once the last row has been reached reads as if its
// end-of-bitmap mark were there; running out before that is kErrEndOfData
// at a code boundary and kErrGeneric inside a code.
#pragma once

#include "pixels/placed_bytes.h"
#include "rle/rle_codec.h"

#include <cstddef>
#include <vector>

namespace bmp {

class RleRowOutput {
public:
    virtual ~RleRowOutput() = default;
    // One finished row, the next in delivery order: packed indices, or RGB
    // or RGBA bytes (zero past the pixels, up to the 4-byte boundary).
    virtual VekResult Row(const uint8_t* row) = 0;
    // The row handed over last, once more (a blank row after a blank row).
    virtual VekResult SameRowAgain() = 0;
};

struct RleDecodeState {
    enum class Step : uint8_t {
        kCode,       // expecting the first byte of a code
        kArgument,   // expecting its second byte
        kDeltaRight, // expecting dx of a move
        kDeltaDown,  // expecting dy of a move
        kLiteral,    // inside the data of a literal run
        kPad,        // expecting the pad byte of a literal run
        kDone,       // every row delivered
    };

    // bitsPerPixel is 8 (RLE8) or 4 (RLE4); width and height within the
    // reader's caps. With a `palette` (256 colours, red, green, blue in the
    // low three bytes of each, alpha above them), rows are RGB, or RGBA for
    // colourBytes 4; the palette must outlive the state.
    RleDecodeState(uint32_t bitsPerPixel, uint32_t width, uint32_t height, RleRowOutput& output,
                   const PaletteTable* palette = nullptr, uint32_t colourBytes = 3);

    // Consumes bytes until they are used up or every row is delivered; a
    // failure of the output ends the decode with its code.
    VekResult Feed(const uint8_t* data, size_t size);
    // The stream has no more bytes.
    VekResult Finish();
    bool done() const { return step == Step::kDone; }

    // Everything below is the machine's state.
    const uint32_t bits, width, height;
    RleRowOutput& output;
    const PaletteTable* const palette;  // null: index rows
    const uint32_t colourBytes;     // of a pixel of colour rows: 3 (RGB) or 4 (RGBA)
    // Packed indices, or colour bytes, of the row being assembled; placed in
    // its page, since the receptor copies rows from it.
    PlacedBytes row{PlacedBytes::Copies::kOutOf};
    // RLE4 into colours: the colours of the two pixels of every byte, 6
    // bytes and 2 spare (RGB) or 8 bytes (RGBA) in each entry.
    static constexpr uint32_t kPairBytes = 8;
    std::vector<uint8_t> pairs;
    uint32_t x = 0;            // column of the next pixel, at most width
    // Columns [written, writtenEnd) hold every pixel stored since the row
    // was last cleared; empty (written >= writtenEnd) when none was.
    uint32_t written = 0, writtenEnd = 0;
    uint32_t rowsDone = 0;     // rows delivered
    bool lastBlank = false;    // the row delivered last was blank
    Step step = Step::kCode;
    uint8_t first = 0;         // first byte of the current code
    uint8_t deltaRight = 0;
    uint32_t literalLeft = 0;  // pixels of the literal run still to come
    bool literalPadded = false;

private:
    VekResult EndRow();
    VekResult EndBitmap();
    VekResult Move(uint32_t right, uint32_t down);
    VekResult Escape(uint8_t second);
    void Run(uint32_t count, uint8_t value);
    // The bytes of `pixels` pixels of a literal run (two a byte for RLE4),
    // pad aside; and `count` such pixels stored, by bit count.
    uint32_t LiteralBytes(uint32_t pixels) const { return bits == 8 ? pixels : (pixels + 1) / 2; }
    void Literal(const uint8_t* data, uint32_t count) { bits == 8 ? Literal8(data, count) : Literal4(data, count); }
    void Literal8(const uint8_t* data, uint32_t count);
    // RLE4: `stored` pixels of a run (all inside the row), and a literal run.
    void Run4(uint32_t stored, uint8_t value);
    void Literal4(const uint8_t* data, uint32_t count);
    // Index rows: the nibble of the pixel at `column`.
    void PutNibble(uint32_t column, uint32_t index);
    // `count` pixels from x on are about to be stored; returns count.
    uint32_t Mark(uint32_t count);
    // Columns [from, to) back to index 0 (colour 0 for colour rows).
    void Clear(uint32_t from, uint32_t to);
    uint8_t* Pixel(uint32_t column) { return row.data() + size_t{column} * colourBytes; }
};

}  // namespace bmp
