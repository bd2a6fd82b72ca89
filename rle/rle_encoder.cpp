#include "rle/rle_encoder.h"

#include "format/bmp_format.h"
#include "rle/byte_scan.h"

#include <new>

namespace bmp {
namespace {

uint32_t HeaderValue(const uint8_t* header, InfoHeaderField field) {
    return LoadField(header, kInfoHeaderFields[field]);
}

}  // namespace

// Takes, at once, the pixels that would go on the open encoded run one by
// one: those equal to its value, up to the row's end.
void RleEncodeState::ExtendRun() {
    const uint8_t* p = input.head();
    const uint32_t limit = input.unread() < rowRemaining ? input.unread() : rowRemaining;
    const uint32_t n = CountEqual(p, limit, runValue);
    if (n == 0) return;
    input.SkipBytes(n);
    rowRemaining = static_cast<uint16_t>(rowRemaining - n);
    runLength = static_cast<uint16_t>(runLength + n);
    currentByte = runValue;
}

// Takes, at once, the pixels that would join the open absolute run one by
// one: each differs from the one before, the count byte stays within 255
// (the pixel that would wrap it is left to the one-by-one step), and the
// row's last pixel ends the stretch.
void RleEncodeState::ExtendLiteral() {
    uint8_t count = 255;
    Check(output.ByteAt(literalCountPos, &count));
    const uint8_t* p = input.head();
    uint32_t limit = input.unread() < rowRemaining ? input.unread() : rowRemaining;
    if (limit > 255u - count) limit = 255u - count;
    const uint32_t n = CountDistinctNeighbours(p, limit, runValue);
    if (n == 0) return;
    Check(output.PutBytes(p, n));
    Check(output.AddAt(literalCountPos, static_cast<uint8_t>(n)));
    runValue = currentByte = p[n - 1];
    input.SkipBytes(n);
    rowRemaining = static_cast<uint16_t>(rowRemaining - n);
}

bool RleEncodeState::Take() {
    if (!input.NextByte(&currentByte)) return false;
    --rowRemaining;
    return true;
}

void RleEncodeState::Check(VekResult result) {
    if (result != kVekOk && failure == kVekOk) failure = result;
}

void RleEncodeState::Put(uint8_t b) { Check(output.PutByte(b)); }

void RleEncodeState::PutRun() {
    for (uint32_t left = runLength; left > 0;) {
        const uint32_t chunk = left < 255 ? left : 255;
        Put(static_cast<uint8_t>(chunk));
        Put(runValue);
        left -= chunk;
    }
}

EncodeStep RleEncodeState::EndRow() {
    if (failure != kVekOk) return EncodeStep::kFailed;
    --rowsLeft;
    Put(0);
    if (rowsLeft == 0) {
        // The last row ends with end of bitmap alone; its padding stays queued.
        Put(1);
        if (failure != kVekOk) return EncodeStep::kFailed;
        rowEndResult = output.FlushBlock();
        return EncodeStep::kFinished;
    }
    Put(0);
    if (failure == kVekOk) Check(output.FlushBlock());
    return failure == kVekOk ? EncodeStep::kRowPadding : EncodeStep::kFailed;
}

EncodeStep RleEncodeState::StartGroup(uint8_t first) {
    runValue = first;
    if (rowRemaining == 0) {
        Put(1);
        Put(first);
        return EndRow();
    }
    return EncodeStep::kGroupSecond;
}

EncodeStep RleEncodeState::ContinueRun() {
    if (rowRemaining == 0) {
        PutRun();
        return EndRow();
    }
    return EncodeStep::kRunNext;
}

EncodeStep RleEncodeState::ContinueLiteral() {
    if (rowRemaining == 0) {
        if (output.position() & 1u) Put(0);  // the run's data ends on an even position
        output.EndHold();
        return EndRow();
    }
    return EncodeStep::kLiteralNext;
}

// The last literal equals the pixel just taken: it leaves the absolute run to
// start an encoded run of two.
EncodeStep RleEncodeState::LeaveLiteralForRun() {
    Check(output.DecrementAt(literalCountPos));
    Check(output.SeekRelative(-1));  // onto the last literal's byte
    uint8_t count = 0;
    Check(output.ByteAt(literalCountPos, &count));
    if (count > 2) {
        if (output.position() & 1u) Put(0);  // pad over the literal's byte
    } else {
        // An absolute run must hold 3 literals or more: 0 2 X Y becomes 1 X 1 Y.
        uint8_t first = 0;
        Check(output.SeekAbsolute(literalCountPos - 1));
        Check(output.SeekRelative(2));
        Check(output.ByteAt(output.position(), &first));
        Check(output.SeekRelative(-2));
        Put(1);
        Put(first);
        Put(1);
        Check(output.SeekRelative(1));
    }
    output.EndHold();
    runLength = 2;
    return ContinueRun();
}

VekResult RleEncodeState::Run(const uint8_t* header) {
    for (;;) {
        switch (step) {
            case EncodeStep::kValidate: {
                // Rows and pixel counts are kept in 16 bits.
                const int32_t width = static_cast<int32_t>(HeaderValue(header, kInfoWidth));
                const int32_t height = static_cast<int32_t>(HeaderValue(header, kInfoHeight));
                if (HeaderValue(header, kInfoSize) != kInfoHeaderBytes ||
                    HeaderValue(header, kInfoCompression) > kCompressionRle4 || width < 1 ||
                    width > kMaxRleDimension || height < 1 || height > kMaxRleDimension ||
                    HeaderValue(header, kInfoBitCount) != 8)
                    return kErrGeneric;
                rowsLeft = static_cast<uint16_t>(height);
                rowPixels = static_cast<uint16_t>(width);
                padBytes = static_cast<uint16_t>(RowPadding(rowPixels));
                rowRemaining = rowPixels;
                step = EncodeStep::kRowFirst;
                break;
            }
            case EncodeStep::kRowFirst:
                if (!Take()) return kVekOk;
                step = StartGroup(currentByte);
                break;
            case EncodeStep::kGroupSecond:
                if (!Take()) return kVekOk;
                if (currentByte == runValue) {
                    runLength = 2;
                    step = ContinueRun();
                } else if (rowRemaining == 0) {
                    Put(1);
                    Put(runValue);
                    Put(1);
                    Put(currentByte);
                    step = EndRow();
                } else {
                    secondValue = currentByte;
                    step = EncodeStep::kGroupThird;
                }
                break;
            case EncodeStep::kGroupThird:
                if (!Take()) return kVekOk;
                if (currentByte == secondValue) {
                    Put(1);
                    Put(runValue);
                    runValue = secondValue;
                    runLength = 2;
                    step = ContinueRun();
                } else {
                    // An absolute run of three: 0, 3, then the literals. The
                    // run is held in the block from its first byte on, before
                    // that byte is put, so that none of it can leave early.
                    output.HoldFrom(output.position());
                    literalCountPos = output.position() + 1;
                    Put(0);
                    Put(3);
                    Put(runValue);
                    Put(secondValue);
                    Put(currentByte);
                    runValue = currentByte;
                    step = ContinueLiteral();
                }
                break;
            case EncodeStep::kLiteralNext:
                ExtendLiteral();
                if (failure != kVekOk) break;
                if (rowRemaining == 0) {
                    step = ContinueLiteral();
                    break;
                }
                if (!Take()) return kVekOk;
                if (currentByte == runValue) {
                    step = LeaveLiteralForRun();
                    break;
                }
                Put(currentByte);
                Check(output.IncrementAt(literalCountPos));
                {
                    uint8_t count = 1;
                    Check(output.ByteAt(literalCountPos, &count));
                    if (count == 0) {
                        // 255 literals already: the byte just put stays as the
                        // run's pad, and the pixel starts a new group.
                        Check(output.DecrementAt(literalCountPos));
                        output.EndHold();
                        step = StartGroup(currentByte);
                        break;
                    }
                }
                runValue = currentByte;
                step = ContinueLiteral();
                break;
            case EncodeStep::kRunNext:
                ExtendRun();
                if (rowRemaining == 0) {
                    step = ContinueRun();
                    break;
                }
                if (!Take()) return kVekOk;
                if (currentByte == runValue) {
                    ++runLength;
                    step = ContinueRun();
                } else {
                    PutRun();
                    step = StartGroup(currentByte);
                }
                break;
            case EncodeStep::kRowPadding:
                if (!input.SkipBytes(padBytes)) return kVekOk;
                rowRemaining = rowPixels;
                step = EncodeStep::kRowFirst;
                break;
            case EncodeStep::kFinished:
            case EncodeStep::kFailed:
                return kErrGeneric;
        }
        if (failure != kVekOk) {
            step = EncodeStep::kFailed;
            return failure;
        }
        if (step == EncodeStep::kFinished) return rowEndResult;
    }
}

VekResult RleCodec::BeginEncode() {
    encode_.reset(new (std::nothrow) RleEncodeState(stream_));
    if (!encode_) return kErrOutOfMemory;
    return encode_->Run(header_);
}

VekResult RleCodec::EncodeRow(const uint8_t* row, uint32_t count) {
    if (!encode_ || (row == nullptr && count != 0)) return kErrGeneric;
    RleEncodeState& state = *encode_;
    // A refused header, a finished image or a failed line: no row is taken.
    if (state.step == EncodeStep::kValidate || state.step == EncodeStep::kFinished || state.step == EncodeStep::kFailed)
        return state.Run(header_);
    // The row is read in place; only what the encoder leaves unread is kept.
    VekResult result = state.input.LendRow(row, count);
    if (result != kVekOk) return result;
    result = state.Run(header_);
    state.input.Settle();
    return result;
}

VekResult RleCodec::GetEncodedSize(uint32_t* size) const {
    if (size == nullptr) return kErrGeneric;
    *size = encode_ ? encode_->output.blockStart() : 0;
    return kVekOk;
}

void RleCodec::CloseEncoderOutput() {
    if (encode_) encode_->output.CloseBlock();
}

}  // namespace bmp
