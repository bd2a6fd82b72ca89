#include "rle/rle_decoder.h"

#include "pixels/row_kernels.h"
#include "format/bmp_format.h"

#include <algorithm>
#include <cstring>

namespace bmp {

RleDecodeState::RleDecodeState(uint32_t bitsPerPixel, uint32_t width_, uint32_t height_, RleRowOutput& output_,
                               const uint32_t* colours_)
    : bits(bitsPerPixel), width(width_), height(height_), output(output_), colours(colours_) {
    const uint64_t rowBytes = colours != nullptr ? RowBytes(width, 8, 3) : RowBytes(width, bits);
    row.assign(static_cast<size_t>(rowBytes) + 1, 0);  // +1: never empty
    if (height == 0) step = Step::kDone;
}

VekResult RleDecodeState::EndRow() {
    VekResult result;
    if (colours != nullptr) {
        // A blank row after a blank row is in the buffer already.
        if (dirty || !lastBlank) {
            x = width;
            FillGap();
        }
        result = output.Row(row.data());
        painted = 0;
    } else {
        result = (dirty || !lastBlank) ? output.Row(row.data()) : output.SameRowAgain();
        if (dirty) std::memset(row.data(), 0, row.size());
    }
    lastBlank = !dirty;
    dirty = false;
    x = 0;
    if (++rowsDone >= height) step = Step::kDone;
    return result;
}

VekResult RleDecodeState::EndBitmap() {
    while (step != Step::kDone) {
        VekResult result = EndRow();
        if (result != kVekOk) return result;
    }
    return kVekOk;
}

VekResult RleDecodeState::Move(uint32_t right, uint32_t down) {
    uint32_t column = x;
    for (uint32_t i = 0; i < down && step != Step::kDone; ++i) {
        VekResult result = EndRow();
        if (result != kVekOk) return result;
    }
    x = std::min(column + right, width);
    return kVekOk;
}

void RleDecodeState::FillGap() {
    if (x > painted) FastKernels().fill24(row.data() + size_t{painted} * 3, colours[0], x - painted);
    painted = x;
}

void RleDecodeState::Run(uint32_t count, uint8_t value) {
    uint32_t stored = std::min(count, width - x);
    if (stored == 0) return;
    dirty = true;
    if (bits == 8) {
        if (colours != nullptr) {
            FillGap();
            FastKernels().fill24(row.data() + size_t{x} * 3, colours[value], stored);
            painted = x + stored;
        } else {
            std::memset(row.data() + x, value, stored);
        }
        x += stored;
        return;
    }
    for (uint32_t i = 0; i < stored; ++i) Pixel4((i & 1) == 0 ? uint32_t{value} >> 4 : value & 0x0Fu);
}

void RleDecodeState::Literal8(const uint8_t* data, uint32_t count) {
    uint32_t stored = std::min(count, width - x);
    if (stored == 0) return;
    dirty = true;
    if (colours != nullptr) {
        FillGap();
        FastKernels().expand8(row.data() + size_t{x} * 3, data, stored, colours);
        painted = x + stored;
    } else {
        std::memcpy(row.data() + x, data, stored);
    }
    x += stored;
}

void RleDecodeState::Pixel4(uint32_t index) {
    if (x >= width) return;
    dirty = true;
    if (colours != nullptr) {
        FillGap();
        uint8_t* out = row.data() + size_t{x} * 3;
        const uint32_t colour = colours[index];
        out[0] = static_cast<uint8_t>(colour);
        out[1] = static_cast<uint8_t>(colour >> 8);
        out[2] = static_cast<uint8_t>(colour >> 16);
        painted = x + 1;
    } else {
        uint8_t& byte = row[x / 2];
        byte = static_cast<uint8_t>((x & 1) == 0 ? (byte & 0x0F) | (index << 4) : (byte & 0xF0) | index);
    }
    ++x;
}

// The second byte of a code whose first is 0: an end of line or bitmap acts
// at once, a move or a literal run sets the step that reads on.
VekResult RleDecodeState::Escape(uint8_t second) {
    step = Step::kCode;
    if (second == 0) return EndRow();
    if (second == 1) return EndBitmap();
    if (second == 2) {
        step = Step::kDeltaRight;
        return kVekOk;
    }
    literalLeft = second;
    uint32_t dataBytes = bits == 8 ? second : (second + 1u) / 2;
    literalPadded = (dataBytes & 1) != 0;
    step = Step::kLiteral;
    return kVekOk;
}

VekResult RleDecodeState::Feed(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    while (data < end && step != Step::kDone) {
        switch (step) {
            case Step::kCode:
                // Whole codes while both their bytes are at hand.
                while (end - data >= 2) {
                    const uint8_t count = data[0], second = data[1];
                    data += 2;
                    if (count != 0) {
                        Run(count, second);
                        continue;
                    }
                    VekResult result = Escape(second);
                    if (result != kVekOk) return result;
                    if (step != Step::kCode) break;
                }
                if (step == Step::kCode && data < end) {
                    first = *data++;
                    step = Step::kArgument;
                }
                break;
            case Step::kArgument: {
                uint8_t second = *data++;
                step = Step::kCode;
                if (first != 0) {
                    Run(first, second);
                } else {
                    VekResult result = Escape(second);
                    if (result != kVekOk) return result;
                }
                break;
            }
            case Step::kDeltaRight:
                deltaRight = *data++;
                step = Step::kDeltaDown;
                break;
            case Step::kDeltaDown: {
                uint8_t down = *data++;
                step = Step::kCode;
                VekResult result = Move(deltaRight, down);
                if (result != kVekOk) return result;
                break;
            }
            case Step::kLiteral:
                if (bits == 8) {
                    uint32_t take = static_cast<uint32_t>(std::min<size_t>(literalLeft, static_cast<size_t>(end - data)));
                    Literal8(data, take);
                    data += take;
                    literalLeft -= take;
                } else {
                    uint8_t pair = *data++;
                    Pixel4(uint32_t{pair} >> 4);
                    if (--literalLeft > 0) {
                        Pixel4(pair & 0x0Fu);
                        --literalLeft;
                    }
                }
                if (literalLeft == 0) step = literalPadded ? Step::kPad : Step::kCode;
                break;
            case Step::kPad:
                ++data;
                step = Step::kCode;
                break;
            case Step::kDone:
                break;
        }
    }
    return kVekOk;
}

VekResult RleDecodeState::Finish() {
    if (step == Step::kDone) return kVekOk;
    if (step != Step::kCode) return kErrGeneric;            // the stream ends inside a code
    if (rowsDone + 1 >= height) return EndBitmap();       // on the last row: the mark alone is missing
    return kErrEndOfData;
}

namespace {

// The stream is pulled in blocks of this size, never a byte at a time.
constexpr uint32_t kStreamBlockBytes = 8192;

VekResult DecodeStream(HostStream* stream, RleDecodeState& state) {
    uint8_t block[kStreamBlockBytes];
    while (!state.done()) {
        uint32_t got = 0;
        VekResult result = stream->ops->Read(stream, block, sizeof block, &got);
        if (got > sizeof block) return kErrGeneric;
        if (got == 0) return result != kVekOk ? result : state.Finish();
        result = state.Feed(block, got);
        if (result != kVekOk) return result;
    }
    return kVekOk;
}

}  // namespace

VekResult RleCodec::DecodeRle8(RleRowOutput& rows, int32_t width, int32_t height, const uint32_t* colours) {
    decode_ = std::make_unique<RleDecodeState>(8, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows,
                                               colours);
    VekResult result = DecodeStream(stream_, *decode_);
    decode_.reset();
    return result;
}

VekResult RleCodec::DecodeRle4(RleRowOutput& rows, int32_t width, int32_t height, const uint32_t* colours) {
    decode_ = std::make_unique<RleDecodeState>(4, static_cast<uint32_t>(width), static_cast<uint32_t>(height), rows,
                                               colours);
    VekResult result = DecodeStream(stream_, *decode_);
    decode_.reset();
    return result;
}

}  // namespace bmp
