// The RLE8 and RLE4 decoder: a resumable state machine fed with bytes in
// pieces of any size, which assembles each row of palette indices (packed
// as a stored row of the image's bit count) and hands it on.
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
// bitmap delivers the rows still missing as they stand. A stream that runs
// out at a code boundary once the last row has been reached reads as if its
// end-of-bitmap mark were there; running out before that is kErrEndOfData
// at a code boundary and kErrGeneric inside a code.
#pragma once

#include "rle/rle_codec.h"

#include <cstddef>
#include <vector>

namespace bmp {

class RleRowOutput {
public:
    virtual ~RleRowOutput() = default;
    // One finished row of packed indices, the next in delivery order.
    virtual VekResult Row(const uint8_t* indices) = 0;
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
    // reader's caps.
    RleDecodeState(uint32_t bitsPerPixel, uint32_t width, uint32_t height, RleRowOutput& output);

    // Consumes bytes until they are used up or every row is delivered; a
    // failure of the output ends the decode with its code.
    VekResult Feed(const uint8_t* data, size_t size);
    // The stream has no more bytes.
    VekResult Finish();
    bool done() const { return step == Step::kDone; }

    // Everything below is the machine's state.
    const uint32_t bits, width, height;
    RleRowOutput& output;
    std::vector<uint8_t> row;  // packed indices of the row being assembled
    uint32_t x = 0;            // column of the next pixel, at most width
    uint32_t rowsDone = 0;     // rows delivered
    bool dirty = false;        // a pixel was stored since the row was cleared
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
    void Run(uint32_t count, uint8_t value);
    void Literal8(const uint8_t* data, uint32_t count);
    void Pixel4(uint32_t index);
};

}  // namespace bmp
