// State of the resumable RLE8 encoder. Each EncodeRow queues one stored row
// and runs the encoder until the queue cannot supply the next byte; the
// encoder then records in `step` where it stopped, and the next run resumes at
// exactly that step. Everything that must survive between runs is a field.
#pragma once

#include "rle/encoder_buffers.h"
#include "rle/rle_codec.h"

namespace bmp {

// The most bytes one encoded line of `width` pixels can take: no unit the
// encoder puts costs more than two bytes a pixel, and the line ends with a
// two-byte code.
constexpr int64_t MaxEncodedLineBytes(int64_t width) { return 2 * width + 2; }

// Where the encoder stands; the values are its resume points.
enum class EncodeStep : int32_t {
    kValidate = 0,     // nothing yet: check the header and initialise
    kRowFirst = 1,     // waits for the first pixel of a row
    kGroupSecond = 4,  // the pixel after a group's first pixel
    kGroupThird = 5,   // the pixel after a group's first two, different, pixels
    kLiteralNext = 6,  // the next pixel of an open absolute run
    kRunNext = 7,      // the next pixel of an encoded run
    kRowPadding = 8,   // the padding of the finished row
    kFinished = 9,     // the end-of-bitmap code is written; no more rows
    kFailed = 10,      // a write failed; the image cannot be continued
};

struct RleEncodeState {
    explicit RleEncodeState(HostStream* stream) : output(stream) {}

    // Runs until input runs short (0), the image ends (the last flush's
    // result), or something fails (its code).
    VekResult Run(const uint8_t* header);

    EncodeStep step = EncodeStep::kValidate;
    RleInputQueue input;
    RleOutputBlock output;

    uint16_t rowsLeft = 0;         // rows not yet finished
    uint16_t rowPixels = 0;        // pixels per row, one byte each
    uint16_t padBytes = 0;         // bytes after the pixels of every stored row
    uint16_t rowRemaining = 0;     // pixels of the current row not yet taken
    uint8_t currentByte = 0;       // the pixel last taken
    uint8_t runValue = 0;          // the group's first pixel, the run's value, or the last literal
    uint8_t secondValue = 0;       // the second pixel of a group whose first two differ
    uint16_t runLength = 0;        // pixels of the encoded run being built
    uint32_t literalCountPos = 0;  // absolute position of the open absolute run's count byte
    VekResult failure = 0;         // the first failed output operation of this run

private:
    bool Take();
    void ExtendRun();
    void ExtendLiteral();
    void Put(uint8_t b);
    void Check(VekResult result);
    void PutRun();
    // The transitions that follow a taken pixel; each returns the next step.
    EncodeStep StartGroup(uint8_t first);
    EncodeStep ContinueRun();
    EncodeStep ContinueLiteral();
    EncodeStep LeaveLiteralForRun();
    EncodeStep EndRow();
    VekResult rowEndResult = 0;
};

}  // namespace bmp
